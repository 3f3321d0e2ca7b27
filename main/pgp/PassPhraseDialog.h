// The pass phrase dialog: PASSWORD1_DIALOG asks once for the pass phrase of the
// user's secret key (and may remember it), PASSWORD2_DIALOG twice for a new
// conventional pass phrase, tested against the password dictionaries.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLineEdit;

class PassPhraseDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Single, Twice };

    PassPhraseDialog(Mode mode, QWidget *parent);
    ~PassPhraseDialog() override;

    // Shows the dialog once. Leaves pgpBuffers().runState at 0 (not accepted:
    // open it again), 1 (accepted: pgpBuffers().passPhrase holds the pass phrase)
    // or 2 (cancelled), and returns it. The fields are wiped when it closes.
    int16_t run();

    // The pass phrase step: opens the dialog again and again until runState is
    // 1 or 2, and returns it.
    static int16_t ask(Mode mode, QWidget *parent);

public slots:
    void reject() override;

private:
    void ok();
    void remember();
    void wipeFields();

    Mode mode_;
    int rememberedOnOpen_ = 0;
    QLineEdit *first_ = nullptr;
    QLineEdit *second_ = nullptr;
    QCheckBox *rememberBox_ = nullptr;
};
