// A real call into libcurl, so that the linker keeps it (--as-needed drops a library nothing
// uses) and it loads at exec as it does for the program. Asking for the version initialises
// nothing, as the program initialises libcurl only on its first request.
#include "minimal_window.h"

#include <curl/curl.h>

QString MinimalWindowTitle() {
    return QStringLiteral("Minimal window, libcurl %1")
        .arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version));
}
