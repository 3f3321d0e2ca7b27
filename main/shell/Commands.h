// Command and control numbers shared by the menu bar, the buttons, the system
// menu and the dialogs.
#pragma once

namespace cmd {

// Controls of the main window.
inline constexpr int List = 100;
// The ids 110 to 121 defined here, and SignCheck at 232, sit on the picture buttons.
// MainWindow::command() turns such an id into a click on the button that carries it, so one of
// them must not be reused for a menu command.
inline constexpr int Encrypt = 110;
inline constexpr int Decrypt = 111;
inline constexpr int DictionaryManager = 113;
inline constexpr int KeyManager = 114;
inline constexpr int SettingsButton = 115;
inline constexpr int Help = 116;
inline constexpr int Exit = 117;
inline constexpr int Add = 118;
inline constexpr int Find = 119;
inline constexpr int Remove = 120;
inline constexpr int Clear = 121;
inline constexpr int SignCheck = 232;
inline constexpr int Wipe = 138;         // drop dialog
inline constexpr int DropFileName = 210; // drop dialog
// DropDialog::reject() ends the dialog with this value. It differs from QDialog's own Rejected (0)
// and Accepted (1).
inline constexpr int Cancel = 2;

// Menu bar.
inline constexpr int AddFiles = 150;
inline constexpr int FindFiles = 151;
inline constexpr int LoadSet = 152;
inline constexpr int SaveSet = 153;
inline constexpr int SelectAll = 154;
inline constexpr int UnselectAll = 155;
inline constexpr int EncryptFiles = 156;
inline constexpr int DecryptFiles = 157;
inline constexpr int SignFiles = 158;
// The three clipboard ids must stay consecutive and in this order: MainWindow::setupWindow()
// computes EncryptClipboard + startupAction - 1, so action 1 gives 159, 2 gives 160 and 3 gives
// 161.
inline constexpr int EncryptClipboard = 159;
inline constexpr int DecryptClipboard = 160;
inline constexpr int SignClipboard = 161;
inline constexpr int SaveClipboard = 162;
inline constexpr int ViewClipboard = 163;
inline constexpr int MoveFiles = 164;
inline constexpr int CopyFiles = 165;
inline constexpr int DeleteFiles = 166;
inline constexpr int WipeFiles = 167;
inline constexpr int HideFiles = 168;
inline constexpr int RevealFiles = 169;
inline constexpr int UuEncode = 170;
inline constexpr int UuDecode = 171;
inline constexpr int SplitFiles = 172;
inline constexpr int GlueFiles = 173;
inline constexpr int UpdateRecipients = 174;
inline constexpr int BackupKeyrings = 175;
inline constexpr int RestoreKeyrings = 176;
inline constexpr int PgpConfiguration = 177;
inline constexpr int DosPrompt = 178;
inline constexpr int DictionaryMenu = 179;
inline constexpr int PasswordGenerator = 180;
inline constexpr int SettingsMenu = 181;
inline constexpr int StartupGuide = 182;
inline constexpr int AutomationGuide = 183;
inline constexpr int TroubleShooting = 184;
inline constexpr int StayTuned = 185;
inline constexpr int HelpOnHelp = 186;
inline constexpr int About = 187;

// System menu.
inline constexpr int SysEncryptFiles = 190;
inline constexpr int SysDecryptFiles = 191;
inline constexpr int SysSignFiles = 192;
inline constexpr int SysWipeFiles = 193;
inline constexpr int SysEncryptClipboard = 194;
inline constexpr int SysDecryptClipboard = 195;
inline constexpr int SysSignClipboard = 196;
// Upper end of the range 190 to 197 that MainWindow::command() passes on to systemCommand(). A new
// system menu id has to lie inside that range, or the range test must be widened with it.
inline constexpr int SysAlwaysOnTop = 197;

// The system's own system-menu commands.
inline constexpr int ScSize = 0xF000;
// The low four bits of these values are zero because systemCommand() masks them off before
// comparing: 0xF012 & 0xFFF0 is 0xF010 and still counts as a move.
inline constexpr int ScMove = 0xF010;
inline constexpr int ScMinimize = 0xF020;
inline constexpr int ScMaximize = 0xF030;
inline constexpr int ScClose = 0xF060;
inline constexpr int ScRestore = 0xF120;
inline constexpr int ScTaskList = 0xF130;

} // namespace cmd
