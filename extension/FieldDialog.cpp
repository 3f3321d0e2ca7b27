#include "FieldDialog.h"

#include "ListEntries.h"
#include "StockFonts.h"
#include "ui_ZONE1BRW_DIALOG.h"
#include "ui_ZONE1L_DIALOG.h"
#include "ui_ZONE1_DIALOG.h"
#include "ui_ZONE2BR2_DIALOG.h"
#include "ui_ZONE2BRW_DIALOG.h"
#include "ui_ZONE3BLL_DIALOG.h"
#include "ui_ZONE3BRL_DIALOG.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>

FieldDialogData &fieldDialog()
{
    static FieldDialogData data;
    return data;
}

struct FieldDialog::Forms {
    Ui::ZONE1BRW_DIALOG kind0;
    Ui::ZONE1L_DIALOG kind1;
    Ui::ZONE2BR2_DIALOG kind2;
    Ui::ZONE2BRW_DIALOG kind4;
    Ui::ZONE1_DIALOG kind5;
    Ui::ZONE3BLL_DIALOG kind6;
    Ui::ZONE3BRL_DIALOG kind7;
};

namespace {

bool isUserIdKind(int kind) { return kind == 1 || kind == 4 || kind == 6 || kind == 7; }

int fieldsRead(int kind)
{
    switch (kind) {
    case 2: case 4: return 2;
    case 6: case 7: return 3;
    default: return 1;
    }
}

// A recipient line reaches the caller as its part from the first "<" on.
void cutAtAddress(std::string &text)
{
    const size_t lt = text.find('<');
    if (lt != std::string::npos)
        text.erase(0, lt);
}

} // namespace

const char *FieldDialog::templateName(int kind)
{
    switch (kind) {
    case 0: return "ZONE1BRW_DIALOG";
    case 1: return "ZONE1L_DIALOG";
    case 2: return "ZONE2BR2_DIALOG";
    case 4: return "ZONE2BRW_DIALOG";
    case 5: return "ZONE1_DIALOG";
    case 6: return "ZONE3BLL_DIALOG";
    case 7: return "ZONE3BRL_DIALOG";
    default: return nullptr;
    }
}

FieldDialog::FieldDialog(QWidget *parent)
    : QDialog(parent), forms_(std::make_unique<Forms>()), kind_(fieldDialog().fieldKind)
{
    switch (kind_) {
    case 0: forms_->kind0.setupUi(this); break;
    case 1: forms_->kind1.setupUi(this); break;
    case 2: forms_->kind2.setupUi(this); break;
    case 4: forms_->kind4.setupUi(this); break;
    case 6: forms_->kind6.setupUi(this); break;
    case 7: forms_->kind7.setupUi(this); break;
    default: forms_->kind5.setupUi(this); break;
    }
    setFixedSize(size());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    const FieldDialogData &data = fieldDialog();
    setWindowTitle(QString::fromStdString(data.caption));
    const std::string *labels[] = {&data.label1, &data.label2, &data.label3};
    for (int i = 0; i < 3; ++i)
        if (auto *label = qobject_cast<QLabel *>(platform::dialogs::control(this, 163 + i)))
            label->setText(QString::fromStdString(*labels[i]));
    for (QComboBox *combo : findChildren<QComboBox *>())
        if (combo->lineEdit())
            combo->lineEdit()->setMaxLength(253);
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const int id = b->property("ctlId").toInt();
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] {
            if (id == 169)
                accept();
            else if (id == 2)
                reject();
            else
                browse(id);
        });
        if (id == 169)
            b->setDefault(true);
    }
    if (isUserIdKind(kind_))
        loadRecipients();
    fieldDialog().ok = false;
}

FieldDialog::~FieldDialog() = default;

bool FieldDialog::run(QWidget *parent)
{
    FieldDialog dialog(parent);
    const char *name = templateName(dialog.kind_);
    platform::dialogs::execDialog(dialog, name ? name : "ZONE1_DIALOG");
    return fieldDialog().ok;
}

void FieldDialog::loadRecipients()
{
    _GoHome();
    auto open = [](std::ifstream &in) {
        if (auto native = platform::dosfs::toNative("recip.lst"))
            in.open(*native, std::ios::binary);
        return in.is_open();
    };
    std::ifstream in;
    if (!open(in)) {
        _UpdateRL(0);
        in.clear();
        open(in);
    }
    // Still none: empty lists, no message.
    auto *first = qobject_cast<QComboBox *>(platform::dialogs::control(this, 160));
    auto *second = kind_ == 6 ? qobject_cast<QComboBox *>(platform::dialogs::control(this, 161)) : nullptr;
    std::string line;
    while (std::getline(in, line)) { // an unterminated last line counts too
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first word is the key's number; the rest of the line is the user ID.
        const size_t blank = line.find(' ');
        std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
        const QString text = QString::fromLatin1(rest.data(), static_cast<int>(rest.size()));
        if (first)
            first->addItem(text);
        if (second)
            second->addItem(text);
    }
    if (first)
        first->setCurrentIndex(-1);
    if (second)
        second->setCurrentIndex(-1);
}

QString FieldDialog::fieldText(int id) const
{
    QWidget *w = platform::dialogs::control(const_cast<FieldDialog *>(this), id);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text().left(253);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText().left(253);
    return {};
}

void FieldDialog::accept()
{
    FieldDialogData &data = fieldDialog();
    const int count = fieldsRead(kind_);
    data.entry1 = fieldText(160).toLatin1().toStdString();
    data.entry2 = count >= 2 ? fieldText(161).toLatin1().toStdString() : std::string();
    data.entry3 = count >= 3 ? fieldText(162).toLatin1().toStdString() : std::string();
    const bool missing = (data.entry1.empty() && !data.optional1)
                         || (count >= 2 && data.entry2.empty() && !data.optional2)
                         || (count >= 3 && data.entry3.empty() && !data.optional3);
    if (missing) {
        platform::dialogs::messageBox(nullptr, "Please fill in all the required fields.", "Vellora",
                                      platform::dialogs::Icon::Exclamation, platform::dialogs::Buttons::OK);
        return;
    }
    // The cut applies to user IDs and values, never to key file names.
    if (kind_ == 6)
        cutAtAddress(data.entry2);
    if (isUserIdKind(kind_) || kind_ == 5)
        cutAtAddress(data.entry1);
    data.ok = true;
    done(169);
}

void FieldDialog::reject()
{
    fieldDialog().ok = false;
    done(2);
}

void FieldDialog::browse(int buttonId)
{
    const int target = buttonId == 166 ? 160 : buttonId == 167 ? 161 : 162;
    platform::dialogs::FileDialog dialog;
    dialog.title = "Browse";
    dialog.filters = platform::dialogs::parseFilterList(
        buttonId == 166 ? "PGP Keyfiles|*.asc|All files (*.*)|*.*|" : "PGP Keyrings|*.pgp|All files (*.*)|*.*|");
    dialog.initialDir = fieldDialog().pgpDirectory;
    dialog.flags = platform::dialogs::OfnHideReadOnly | platform::dialogs::OfnPathMustExist
                   | platform::dialogs::OfnNoReadOnlyReturn;
    auto chosen = platform::dialogs::getOpenFileName(this, dialog);
    if (!chosen || chosen->empty())
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(platform::dialogs::control(this, target)))
        edit->setText(QString::fromStdString(listPath(chosen->front())));
}
