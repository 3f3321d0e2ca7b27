/*
 * Asks for a pass phrase, once or twice, and leaves it in pgpBuffers().passPhrase with a verdict
 * in runState: 0 ask again, 1 accepted, 2 cancelled. ask() opens a fresh dialog until runState is
 * no longer 0. ok() closes the dialog even when it refuses the entry and relies on that loop to
 * bring it back. In single mode the pass phrase can also be remembered for later dialogs. The
 * fields are wiped on OK, after run() and in the destructor.
 */
#include "PassPhraseDialog.h"

#include "PgpBuffers.h"
#include "RememberedPassword.h"
#include "Settings.h"
#include "StockFonts.h"
#include "ui_PASSWORD1_DIALOG.h"
#include "ui_PASSWORD2_DIALOG.h"

#include "platform/dialogs/dialogs.h"
#include "vellkit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace dlg = platform::dialogs;

namespace {

constexpr int kOk = 141;
constexpr int kCancel = 127;

const char *templateOf(PassPhraseDialog::Mode mode)
{
    return mode == PassPhraseDialog::Mode::Single ? "PASSWORD1_DIALOG" : "PASSWORD2_DIALOG";
}

// The field's text as the 8-bit bytes PGP gets, straight into the buffer.
void takeField(const QString &text, pgp::PassPhraseBuffer &into)
{
    // The UTF-8 copy is cleared with explicit_bzero because a plain memset on a buffer about to be
    // freed may be optimised away.
    QByteArray bytes = text.toUtf8();
    into.set(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    ::explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void invalid(QWidget *owner, const char *text)
{
    dlg::messageBeep();
    dlg::messageBox(owner, text, "Invalid password", dlg::Icon::Exclamation, dlg::Buttons::OK);
}

} // namespace

PassPhraseDialog::PassPhraseDialog(Mode mode, QWidget *parent) : QDialog(parent), mode_(mode)
{
    if (mode == Mode::Single)
        Ui::PASSWORD1_DIALOG().setupUi(this);
    else
        Ui::PASSWORD2_DIALOG().setupUi(this);
    setFixedSize(size());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    first_ = qobject_cast<QLineEdit *>(dlg::control(this, 125));
    second_ = qobject_cast<QLineEdit *>(dlg::control(this, 126));
    rememberBox_ = qobject_cast<QCheckBox *>(dlg::control(this, 128));
    for (QLineEdit *field : {first_, second_}) {
        // The two templates differ in their controls, so a field that is missing is null and is
        // passed over.
        if (!field)
            continue;
        field->setMaxLength(static_cast<int>(pgp::kPassPhraseMax));
        field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    connect(qobject_cast<QPushButton *>(dlg::control(this, kOk)), &QPushButton::clicked, this,
            &PassPhraseDialog::ok);
    connect(qobject_cast<QPushButton *>(dlg::control(this, kCancel)), &QPushButton::clicked, this,
            &PassPhraseDialog::reject);

    if (mode == Mode::Single) {
        // Kept for remember(), which asks for confirmation only when the option was off at this
        // point.
        rememberedOnOpen_ = pgp::rememberPassword();
        if (rememberedOnOpen_ != 0) {
            rememberBox_->setChecked(true);
            pgp::SecretString remembered(pgp::kBufferText + 1);
            if (pgp::restoreRememberedPassword(remembered)) {
                QString text = QString::fromUtf8(remembered.str().data(),
                                                 static_cast<qsizetype>(remembered.str().size()));
                // The field now shares these bytes; they are wiped with it.
                first_->setText(text);
            }
        }
    }
}

PassPhraseDialog::~PassPhraseDialog()
{
    wipeFields();
}

int16_t PassPhraseDialog::run()
{
    pgp::pgpBuffers().runState = 0;
    dlg::execDialog(*this, templateOf(mode_));
    wipeFields();
    return pgp::pgpBuffers().runState;
}

int16_t PassPhraseDialog::ask(Mode mode, QWidget *parent)
{
    pgp::pgpBuffers().runState = 0;
    // Each refusal leaves runState at 0, so another dialog opens; Cancel sets 2 and ends the loop.
    while (pgp::pgpBuffers().runState == 0) {
        PassPhraseDialog dialog(mode, parent);
        dialog.run();
    }
    return pgp::pgpBuffers().runState;
}

void PassPhraseDialog::reject()
{
    pgp::pgpBuffers().runState = 2;
    done(kCancel);
}

void PassPhraseDialog::ok()
{
    auto &buffers = pgp::pgpBuffers();
    // Read and compared before anything is wiped: the copies share the fields' bytes.
    QString first = first_->text();
    QString again = second_ ? second_->text() : QString();
    const bool same = first == again;
    takeField(first, buffers.passPhrase);
    // Accepted unless one of the checks below changes it.
    buffers.runState = 1;
    if (mode_ == Mode::Single) {
        if (buffers.passPhrase.empty()) {
            buffers.runState = 0;
            invalid(this, "Please, enter something !");
        } else {
            remember();
        }
    } else if (first.isEmpty() || again.isEmpty()) {
        buffers.runState = 0;
        invalid(this, "Please, give the pass phrase twice.");
    } else if (!same) {
        buffers.runState = 0;
        invalid(this, "Pass phrases were different.");
    } else if (settings().values.checkPassword != 0) {
        // The order must match settings().values.dictionaries, since enabled[i] belongs to
        // files[i].
        static constexpr std::array<const char *, 6> files = {
            "computer.dct", "literate.dct", "misc.dct", "names.dct", "personal.dct", "places.dct"};
        std::array<int16_t, 6> enabled{};
        int16_t count = 0;
        // A nonzero setting becomes 1 and count is the number of those: settings 1, 0, 1, 0, 0, 1
        // give 3.
        for (std::size_t i = 0; i < enabled.size(); ++i) {
            enabled[i] = settings().values.dictionaries[i] != 0 ? 1 : 0;
            count = static_cast<int16_t>(count + enabled[i]);
        }
        // The dictionary names carry no path, so the current directory matters; this call has to
        // stay ahead of the check.
        _GoHome();
        // The kit's answer becomes runState as it is, so a 0 opens the dialog again.
        buffers.runState = _CheckPassword(enabled.data(), files.data(), buffers.passPhrase.c_str(), count);
    }
    wipeFields();
    done(kOk);
}

// The remembered pass phrase after an accepted OK in single mode. When the user
// declines the warning nothing is written; the pass phrase still serves.
void PassPhraseDialog::remember()
{
    // An unchecked box also forgets a pass phrase stored earlier.
    if (!rememberBox_->isChecked()) {
        pgp::forgetRememberedPassword();
        return;
    }
    // The warning appears only when the option is being switched on; if it was on when the dialog
    // opened, the new pass phrase is stored without a question.
    if (rememberedOnOpen_ == 0) {
        const int answer = dlg::messageBox(
            this,
            "Attention : with this option enabled, your password can be\nretrieved very easily from your "
            "hard drive !!\n\nAre you sure you want to activate this option ?",
            "Remember the password", dlg::Icon::Exclamation, dlg::Buttons::YesNo);
        if (answer != dlg::IdYes)
            return;
    }
    pgp::storeRememberedPassword(pgp::pgpBuffers().passPhrase.view());
}

void PassPhraseDialog::wipeFields()
{
    for (QLineEdit *field : {first_, second_}) {
        if (!field)
            continue;
        // Qt strings share their data, so text refers to the field's own bytes. They must be wiped
        // before clear(), which lets go of them. Repeating this on fields already cleared does no
        // harm.
        QString text = field->text();
        pgp::wipe(text);
        field->clear();
    }
}
