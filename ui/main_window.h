#pragma once

#include "gateway/gateway_client.h"

#include <QMargins>
#include <QWidget>

#include <string>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace ui {

struct Field;
struct FieldTexts;
struct Panel;
class ResultBox;
class TwipLayout;

// The program's only window: the account fields and one panel per gateway function. Each
// button runs its function synchronously with the fields' current texts and shows the reply in
// its panel's result box, or a warning box naming the function. The window places itself on its
// screen and keeps itself there.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(gateway::GatewayClient client, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void setUpWindow();
    void setUpScrollArea();
    void bringIntoView(const QWidget& focused);
    void fitOnScreen();
    void centreOnScreen();
    void addField(TwipLayout& frame, const Field& field);
    void buildAccountPanel(TwipLayout& window);
    void buildFunctionPanel(TwipLayout& window, const Panel& panel);
    void buildAddressLabel(TwipLayout& window);
    void chainTabOrder();

    FieldTexts fieldTexts() const;
    void run(const Panel& panel, ResultBox* resultBox);

    // An input box and where its text goes in a click's FieldTexts.
    struct Input {
        QLineEdit* box;
        std::u16string FieldTexts::*text;
    };

    gateway::GatewayClient client_;
    QScrollArea* scrollArea_;
    QWidget* table_; // the panels and the address, laid out in twips
    QMargins frame_;
    std::vector<Input> inputs_; // in the order they were built
};

} // namespace ui
