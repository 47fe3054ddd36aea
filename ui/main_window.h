#pragma once

#include "gateway/gateway_client.h"

#include <QRect>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace ui {

struct Field;
struct Panel;
class ResultBox;

// The program's only window: the account fields and one panel per gateway function. Each
// button runs its function synchronously with the fields' current texts and shows the reply in
// its panel's result box, or a warning box naming the function.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(gateway::GatewayClient client = gateway::GatewayClient{},
                     QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setUpWindow();
    template <typename Widget>
    Widget* place(Widget* widget, const QString& name, const QRect& twips);
    void addField(QWidget* frame, const Field& field);
    void buildAccountPanel();
    void buildFunctionPanel(const Panel& panel);
    void buildAddressLabel();
    void chainTabOrder();
    void layOut();
    void tintLabels();

    std::u16string boxText(const char* boxName) const;
    void run(const Panel& panel, ResultBox* resultBox);

    gateway::GatewayClient client_;
    // Every placed widget with its place in twips, so that the window can be laid out again.
    std::vector<std::pair<QWidget*, QRect>> placed_;
    QLabel* address_ = nullptr;
    QLabel* picture_ = nullptr;
};

} // namespace ui
