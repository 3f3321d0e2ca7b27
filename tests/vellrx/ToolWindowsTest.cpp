// The extension's windows and dialogs on the offscreen platform: their sizes and
// controls, the length spin's ends, the password drawn from the samples, and
// the field dialog's required fields and cuts.
#include "FieldDialog.h"
#include "PasswordFunction.h"
#include "PasswordGeneratorWindow.h"
#include "PgpConfigWindow.h"
#include "SystemMenu.h"

#include "platform/dialogs/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The minimal standard generator with 64-bit arithmetic, apart from the kit's.
struct Reference {
    int64_t seed = 0;
    // For s of 0 or more the seed lands in 1 to 2147483646: 0 gives 1, and 2147483646 wraps to 1
    // as well. A seed of 0 would stay 0 for good, since next() only multiplies.
    void setSeed(int32_t s) { seed = s % 2147483646 + 1; }
    // The product stays below 2 to the power 46, so 64 bits hold it without overflow. From seed 1
    // the first two numbers are 16807 and 282475249.
    int64_t next() { return seed = (seed * 16807) % 2147483647; }
};

// The tick picks one of the samples 0 to 41, and that sample seeds the generator again for the
// letters. With tick 1 the seed is 2, the first number 33614, and 33614 % 42 is 14; in the test
// below sample 14 is 818, so the letters start from seed 819.
std::string referencePassword(const MouseSamples &samples, uint32_t tick, int length, std::string_view alphabet)
{
    Reference g;
    g.setSeed(static_cast<int32_t>(tick));
    const auto k = static_cast<size_t>(g.next() % 42);
    g.setSeed(samples[k]);
    std::string out;
    for (int i = 0; i < length; ++i) {
        // Letter i first skips as many numbers as sample 14 + i says, sign dropped; with a sample
        // of 818 the 819th number picks the letter. Ten letters read samples 14 to 23.
        for (int n = 0; n < std::abs(samples[static_cast<size_t>(14 + i)]); ++n)
            g.next();
        out += alphabet[static_cast<size_t>(g.next() % static_cast<int64_t>(alphabet.size()))];
    }
    return out;
}

// Answers the boxes of a test from a script of its own while it lives.
class BoxScript {
public:
    explicit BoxScript(const QByteArray &lines)
    {
        // The QFile is local, so it is closed and its text written out when the constructor ends,
        // before a box can look for its answer.
        QFile script(dir_.filePath("script"));
        if (script.open(QIODevice::WriteOnly))
            script.write(lines);
        qputenv("VELLORA_SCRIPT", script.fileName().toLocal8Bit());
    }
    // The variable is cleared before dir_ is destroyed, so it never names a deleted script. It is
    // one setting for the whole process: a second BoxScript alive at the same time would replace
    // the first one's.
    ~BoxScript() { qunsetenv("VELLORA_SCRIPT"); }

private:
    QTemporaryDir dir_;
};

} // namespace

// QtTest runs each private slot as a test of its own, except the one ending in _data, which
// supplies the rows for the slot it is named after.
class ToolWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void windowsHaveTheirClientSizesAndSystemMenu()
    {
        PgpConfigWindow config;
        PasswordGeneratorWindow generator;
        QCOMPARE(config.size(), QSize(348, 279));
        QCOMPARE(generator.size(), QSize(378, 374));
        QCOMPARE(config.windowTitle(), QString("PGP Configuration"));
        // Move, Close and a greyed Switch To...
        QStringList items;
        // Separators are skipped, and a disabled entry gets a suffix so that text and state are
        // compared in one list. The tab splits an entry's text from its shortcut.
        for (QAction *a : config.systemMenu()->actions())
            if (!a->isSeparator())
                items << a->text() + (a->isEnabled() ? "" : " (grey)");
        QCOMPARE(items, (QStringList{"&Move", "&Close\tAlt+F4", "S&witch To...\tCtrl+Esc (grey)"}));
        QCOMPARE(config.parameterList()->count(), 18);
        QCOMPARE(config.parameterList()->item(17)->text(), QString("Verbose"));
        QVERIFY(platform::dialogs::control(&config, 301) && platform::dialogs::control(&config, 302)
                && platform::dialogs::control(&config, 206));
    }

    // Ten steps are more than the six between 4 and 10, so each loop must run into its end
    // wherever it starts. The scroll bar's step down in value is the up arrow and makes the
    // password longer.
    void lengthSpinStopsAtFourAndTen()
    {
        PasswordGeneratorWindow w;
        auto *spin = qobject_cast<QScrollBar *>(platform::dialogs::control(&w, 200));
        QVERIFY(spin);
        for (int i = 0; i < 10; ++i)
            spin->triggerAction(QAbstractSlider::SliderSingleStepSub); // the up arrow
        QCOMPARE(w.passwordLength(), 10);
        for (int i = 0; i < 10; ++i)
            spin->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(w.passwordLength(), 4);
    }

    void collectionTakesOnlyMovesOfBothCoordinates()
    {
        PasswordGeneratorWindow w;
        qobject_cast<QPushButton *>(platform::dialogs::control(&w, 204))->click();
        QVERIFY(w.collecting());
        QPoint p = QCursor::pos();
        w.cursorReading(p + QPoint(5, 0)); // horizontal only
        // Measured from the rejected (5, 0) this move would change both coordinates; from p it
        // changes only y. A rejected reading must therefore not become the point the next one is
        // compared with.
        w.cursorReading(p + QPoint(0, 7)); // vertical only
        QCOMPARE(w.frame(), 0);
        // Two taken readings make one frame, so 84 of them give frame 42. Each step moves x by 1
        // and y by 2, so none is rejected.
        for (int i = 1; i <= 84; ++i)
            w.cursorReading(p + QPoint(i, 2 * i));
        QCOMPARE(w.frame(), 42);
        // The last frame's second reading (x 86, y 172) is sample 0; the box that
        // follows is answered by the script.
        {
            // The box opens inside the last cursorReading call, so its answer has to be in place
            // before that call.
            BoxScript answers("box OK\n");
            w.cursorReading(p + QPoint(85, 170));
            w.cursorReading(p + QPoint(86, 172));
        }
        QVERIFY(!w.collecting());
        QVERIFY(w.samplesReady());
        QCOMPARE(w.samples()[0], static_cast<int16_t>(p.x() + 86 + p.y() + 172));
        // Samples are filled from the top down, each with x plus y of a frame's second reading:
        // reading 2 goes to sample 42 and reading 86 to sample 0. An extra reading taken earlier
        // would shift these pairs.
        QCOMPARE(w.samples()[42], static_cast<int16_t>(p.x() + 2 + p.y() + 4));
    }

    void passwordMatchesValuesComputedApart()
    {
        MouseSamples samples{};
        // The samples run 300, 337, 374 and so on, all different, so reading the wrong one is
        // likely to change the password.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(300 + 37 * i);
        for (uint32_t tick : {1u, 123456u, 2000000000u}) {
            for (int length : {4, 6, 10}) {
                QCOMPARE(makePassword(samples, tick, length, kDefaultAlphabet),
                         referencePassword(samples, tick, length, kDefaultAlphabet));
            }
        }
        // With one letter in the alphabet each draw modulo 1 is 0, so only the length can matter.
        QCOMPARE(makePassword(samples, 99, 8, "x"), std::string("xxxxxxxx"));
    }

    void fieldDialogRequiresAndCuts_data()
    {
        // Column names and types must match the QFETCH lines of the test, which looks them up by
        // name.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("optional");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("entry1");
        QTest::newRow("required empty") << 5 << false << "" << false << "";
        QTest::newRow("optional empty") << 1 << true << "" << true << "";
        QTest::newRow("user id cut") << 1 << false << "Ann Example <ann@x.org>" << true << "<ann@x.org>";
        QTest::newRow("no address") << 1 << false << "Ann Example" << true << "Ann Example";
        QTest::newRow("value cut") << 5 << false << "a<b" << true << "<b";
        QTest::newRow("key file not cut") << 0 << false << "c:\\keys\\a<b.asc" << true << "c:\\keys\\a<b.asc";
    }

    void fieldDialogRequiresAndCuts()
    {
        QFETCH(int, kind);
        QFETCH(bool, optional);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, entry1);
        FieldDialogData &data = fieldDialog();
        // The dialog's data is one shared object, so it is reset for each row; otherwise the last
        // row's result and options would carry over.
        data = FieldDialogData{};
        data.fieldKind = kind;
        data.optional1 = optional;
        data.label1 = optional ? "[User ID]" : "User ID";
        FieldDialog dialog;
        QWidget *field = platform::dialogs::control(&dialog, 160);
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->setText(typed);
        else if (auto *combo = qobject_cast<QComboBox *>(field))
            combo->setCurrentText(typed);
        // A refused OK shows the box (answered by the script); then give up with Cancel.
        BoxScript answers("box OK\n");
        // exec() blocks, so the clicks are queued and run once its event loop is going. An
        // accepted OK closes the dialog; a refused one leaves it open, and without the Cancel
        // click exec() would not return.
        QTimer::singleShot(0, [&dialog] {
            qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 169))->click();
            if (dialog.isVisible())
                qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 2))->click();
        });
        dialog.exec();
        QCOMPARE(data.ok, ok);
        if (ok)
            QCOMPARE(QString::fromStdString(data.entry1), entry1);
    }

    void fieldsStopAt253Characters()
    {
        fieldDialog() = FieldDialogData{};
        fieldDialog().fieldKind = 6;
        FieldDialog dialog;
        for (int id : {160, 161, 162}) {
            QWidget *w = platform::dialogs::control(&dialog, id);
            QLineEdit *edit = qobject_cast<QLineEdit *>(w);
            // A combo box takes its limit on its inner line edit, which is null unless the combo
            // is editable, so the check below also demands that.
            if (auto *combo = qobject_cast<QComboBox *>(w))
                edit = combo->lineEdit();
            QVERIFY(edit);
            QCOMPARE(edit->maxLength(), 253);
        }
    }

    void animationFramesAreThoseTheGeneratorMakes()
    {
        QTemporaryDir dir;
        const QString source = qEnvironmentVariable("VELLORA_SOURCE_DIR") + "/resources/vellrx";
        QCOMPARE(QProcess::execute("python3", {source + "/generate.py", dir.path()}), 0);
        for (int n = 0; n <= 43; ++n) {
            const QString name = QString("BOMB%1.png").arg(n);
            QFile made(dir.path() + "/" + name), kept(":/vellrx/" + name);
            QVERIFY(made.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
            // The pictures built into the program must equal freshly generated ones byte for byte,
            // so a change to generate.py has to come with the regenerated files.
            QCOMPARE(made.readAll(), kept.readAll());
            QImage image(":/vellrx/" + name);
            QCOMPARE(image.size(), QSize(32, 32));
            QVERIFY(image.colorCount() <= 16);
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output must be included after
// it; otherwise its meta-object code would be missing at link time.
QTEST_MAIN(ToolWindowsTest)
#include "ToolWindowsTest.moc"
