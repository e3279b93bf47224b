/*
 * Decides whether values may go to the connected drive, in the order channel, scan, version,
 * model. The first failure ends the check, so the model questions come only once the version has
 * passed.
 */
#include "comm/drivematch.h"

#include "comm/driveselect.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "platform/prompt.h"

bool Serial_GoOnlineSilently()
{
    if (!Online && SerialSetup) {
        SerialSetup->FormShow();
        SerialSetup->open_communications();
    }
    return Online;
}

bool Transmit_CheckDriveMatchesProject(int /*mode*/)
{
    if (!Serial_GoOnlineSilently())
        return false;
    if (!CtrlSel_ScanDriveProcedure(1))
        return false;

    // With Prg_L1A the scan stores 0 as the version, whatever the drive reports, so there is
    // nothing to compare.
    if (!Prg_L1A && ConnectedSoftwareVersion != FlashFileNumber) {
        Prompt_Warning(QStringLiteral("Software Version does not match Software Version selected in Program. Use "
                                      "QD70 setup to change Software Version."));
        return false;
    }

    // A project code of 0 or less matches any drive.
    if (ConnectedModelCode == DriveModelCode || DriveModelCode <= 0)
        return true;
    // Only Yes to both questions lets the values through.
    if (Prompt_Ask(TPromptKind::Confirmation,
                   QStringLiteral("The QD70 model connected does not match the model selected in program.\r"
                                  "Transmit non-KVA dependent parameters only?"),
                   TPromptButtons::YesAbort)
        != TPromptAnswer::Yes)
        return false;
    return Prompt_Ask(TPromptKind::Warning,
                      QStringLiteral("Please take into account that certain parameters (e.g. motor related "
                                     "parameters are QD70 dependent.\rOnce the QD70 has been programmed, download "
                                     "and save the parameters to a file.\r\rContinue?"),
                      TPromptButtons::YesAbort)
        == TPromptAnswer::Yes;
}
