#pragma once

#include "gateway/gateway_client.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {

// The program's only window: the account fields and one panel per gateway function. Each
// button runs its function synchronously with the fields' current texts and shows the reply in
// its panel's result box, or a warning box naming the function.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(gateway::GatewayClient client = gateway::GatewayClient{},
                     QWidget* parent = nullptr);

private:
    using Operation = std::function<gateway::GatewayResult()>;

    void setUpWindow();
    void buildAccountPanel();
    void buildSendPanel();
    void buildStatusPanel();
    void buildCreditPanel();
    void buildQueuePanel();
    void buildAddressLabel();
    void chainTabOrder();
    void connectButtons();

    void onSendSmsClicked();
    void onGetSmsdStatusClicked();
    void onGetUserCreditClicked();
    void onGetServerQueueClicked();
    void showReplyOrWarning(QLineEdit* resultBox, const QString& function,
                            const Operation& operation);

    gateway::GatewayClient client_;

    QLineEdit* txtUsername_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QLineEdit* txtRecipient_ = nullptr;
    QLineEdit* txtContent_ = nullptr;
    QLineEdit* txtLangeng_ = nullptr;
    QLineEdit* txtDOS_ = nullptr;
    QLineEdit* txtSenderID_ = nullptr;
    QLineEdit* txtSMSDID_ = nullptr;
    QPushButton* cmdf_sendsms_ = nullptr;
    QPushButton* cmdf_getsmsdstatus_ = nullptr;
    QPushButton* cmdf_getusercredit_ = nullptr;
    QPushButton* cmdf_getserverqueue_ = nullptr;
    QLineEdit* txtf_sendsms_ = nullptr;
    QLineEdit* txtf_getsmsdstatus_ = nullptr;
    QLineEdit* txtf_getusercredit_ = nullptr;
    QLineEdit* txtf_getserverqueue_ = nullptr;
};

} // namespace ui
