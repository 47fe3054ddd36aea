#pragma once

class QString;
class QWidget;

namespace ui {

// Has a listening screen reader speak a reply that just reached the source, a result box,
// without moving the focus: the user stays on the button and hears the reply. Line breaks and
// control characters between its words are one space; a long reply is cut after a word and
// ends in "… more"; an empty one is heard as "empty reply". The password the request carried is
// never spoken: wherever the reply holds it, as typed or as the request's URL carries it (a server
// may echo the URL), "***" is said instead.
void AnnounceReply(QWidget* source, const QString& reply, const QString& password);

} // namespace ui
