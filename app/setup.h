// The window "Program Properties": the program options of progoptions.h on
// four pages, the update notification of the update component and the link
// to its proxy settings. Created once at start-up, when it reads the stored
// options into the program variables; shown modally by the main window's
// "Properties" command.
#pragma once

#include "app/progoptions.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TLink;
class TReg;

// Set by the main window: what the properties window asks of the rest of the
// program. Without an update component the notification flag is read and
// written in the store where that component keeps it.
struct TPSetupMainWindowHooks
{
    std::function<void(const QString &topic)> GetHelp;
    // The model and software selection, after "Standard software" changed.
    std::function<void()> ShowModelSelection;
    std::function<bool()> UpdateNotification;
    std::function<void(bool on)> SetUpdateNotification;
    // The update component's proxy settings page, shown modally.
    std::function<void()> ShowProxySettings;
};
TPSetupMainWindowHooks &PSetup_MainWindowHooks();

// Where the update component keeps its notification flag (default on).
inline constexpr const char *PSetup_UpdateNotificationSection = "AutomaticUpdate\\UpdateNotification";
inline constexpr const char *PSetup_UpdateNotificationKey = "UpdateNotification";

inline constexpr const char *PSetup_StandardSoftwareQuestion =
    "Standard software setup has been changed, to activate this function select QD70 model. Proceed?";

class TPSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TPSetup(QWidget *parent = nullptr);
    ~TPSetup() override;

    // The control of an option by its key ("L1A" is the check box L1, "L24"
    // the radio button L24); nullptr for no key of the table.
    QAbstractButton *OptionControl(const QString &key) const;
    // The controls' values as the store takes them.
    TProgOptionValues ControlValues() const;

    // Handlers, callable without showing the window.
    void FormShow();
    void SaveSetupClick();
    void CancelSetupClick();
    void NextStepButtonClick();
    void BackStepButtonClick();
    void HelpClick();
    void URLClick();
    void SCANNODEExit();
    void L15Click();

    QTabWidget *SetupTabs = nullptr;
    QWidget *GROUP1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet5 = nullptr;
    QRadioButton *L25 = nullptr;
    QLabel *DriveDefaultClass = nullptr;
    QLineEdit *SCANNODE = nullptr;
    QCheckBox *L60 = nullptr;
    TLink *URL = nullptr;
    QPushButton *NextStepButton = nullptr;
    QPushButton *BackStepButton = nullptr;
    QPushButton *Help = nullptr;
    QPushButton *Cancel = nullptr;
    QPushButton *CtrlOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void stepPage(int direction);
    bool updateNotification();
    void setUpdateNotification(bool on);

    std::unique_ptr<TReg> REGIST;
    std::array<QAbstractButton *, ProgOptionCount> m_options{};
    bool m_loading = false;
    bool m_L1AtShow = false;
};
