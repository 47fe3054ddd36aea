#pragma once

#include "gateway/gateway_client.h"

#include <QWidget>

#include <string>
#include <vector>

namespace ui {

struct Field;
struct Panel;
class ResultBox;
class TwipLayout;

// The program's only window: the account fields and one panel per gateway function. Each
// button runs its function synchronously with the fields' current texts and shows the reply in
// its panel's result box, or a warning box naming the function.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(gateway::GatewayClient client = gateway::GatewayClient{},
                     QWidget* parent = nullptr);

private:
    void setUpWindow();
    void addField(TwipLayout& frame, const Field& field);
    void buildAccountPanel(TwipLayout& window);
    void buildFunctionPanel(TwipLayout& window, const Panel& panel);
    void buildAddressLabel(TwipLayout& window);
    void chainTabOrder();

    std::u16string boxText(const char* boxName) const;
    void run(const Panel& panel, ResultBox* resultBox);

    gateway::GatewayClient client_;
};

} // namespace ui
