// The main window under Qt Test: layout, keyboard, compute presses and the
// error box. Runs on the offscreen platform and, from the test script, on a
// real X server under Xvfb.
#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "Umain.h"
#include "application.h"
#include "numeric_text.h"

using korvan::TFrmMain;

namespace {

// Closes every message box that comes up and remembers what it showed.
class BoxWatcher {
  public:
    // What one box showed, copied while it was still up, so that a test can look at it after the
    // box has gone.
    struct Seen {
        QString text;
        QString title;
        QMessageBox::Icon icon;
        int button_count;
        bool ok_button;
        Qt::WindowModality modality;
    };

    // The tests read seen directly after the mouse click, so the timer has to fire in the event
    // loop that the box runs while the click is still being handled. A watcher must therefore
    // exist before the press that brings up a box. The lambda holds this, and the timer is a
    // member, so the polling ends with the watcher.
    BoxWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // There may be no modal widget, or one that is not a message box. A box that is not
            // visible yet is left for a later tick, and one already closed is not counted again.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // The record is taken before the click, because the click closes the box.
            seen.push_back({box->text(), box->windowTitle(), box->icon(),
                            static_cast<int>(box->buttons().size()),
                            box->button(QMessageBox::Ok) != nullptr, box->windowModality()});
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(20);
    }

    std::vector<Seen> seen;

  private:
    QTimer timer_;
};

// The text a memo should hold, built by calling the report function directly. Each line, the last
// one too, ends with a line break, so the text ends with one as well. Tests that compare with it
// check how the window passes its inputs on and shows the result; the figures themselves are
// pinned by the tests with literal report lines. The separator has to be the one used in the three
// input texts.
QString Report(const char* drop, const char* volt, const char* res, korvan::TRectifierKind kind,
               char separator = '.') {
    QString text;
    for (const std::string& line : korvan::BuildRectifierReport(kind, drop, volt, res, separator)) {
        text += QString::fromStdString(line) + "\n";
    }
    return text;
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each data row of
// one, so every row starts with a new window and nothing typed or computed carries over. A slot
// whose name ends in _data fills the table for the slot of the same name without the ending.
class WindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TFrmMain> window;

    // The position in the list is the page index, which the numbers in the names do not follow:
    // index 2 is Memo3 and index 3 is Memo2. Buttons() and Edits() use the same index, so the
    // three must keep the same order.
    QList<QPlainTextEdit*> Memos() const {
        return {window->Memo, window->Memo1, window->Memo3, window->Memo2, window->Memo4};
    }

    // In page order like Memos(), so BitBtnCalc3 stands before BitBtnCalc2.
    QList<QPushButton*> Buttons() const {
        return {window->BitBtnCalc, window->BitBtnCalc1, window->BitBtnCalc3, window->BitBtnCalc2,
                window->BitBtnCalc4};
    }

    // A page's edits in reading order: diode drop, secondary voltage, load resistance.
    QList<QLineEdit*> Edits(int page) const {
        // The table is built anew on each call, because init() replaces the window and pointers
        // kept from an earlier one would dangle. page must be from 0 to 4.
        const QList<QLineEdit*> edits[] = {{window->EditVd, window->EditV2, window->EditR},
                                           {window->EditVd1, window->EditV22, window->EditRL},
                                           {window->EditVd2, window->EditV32, window->EditRL3},
                                           {window->EditVd4, window->EditV42, window->EditRL4},
                                           {window->EditVd5, window->EditV52, window->EditRL5}};
        return edits[page];
    }

    // Puts de_DE.UTF-8, whose decimal symbol is ",", into the environment
    // that the window reads its separator from (LC_ALL), made once with
    // localedef into a temporary folder where the system lacks it; cleanup()
    // puts the environment back. False where the locale cannot be had.
    bool UseCommaLocale() {
        qputenv("LC_ALL", "de_DE.UTF-8");
        // Where the system has the locale, LOCPATH is left alone and nothing is made.
        if (korvan::ReadLocaleDecimalSeparator() == ',') {
            return true;
        }
        if (!locale_folder.isValid()) {
            return false;
        }
        const QString made = locale_folder.filePath("de_DE.UTF-8");
        // The folder lives as long as the test object, so later rows find the locale already there
        // and skip the slow localedef run.
        if (!QFileInfo::exists(made)) {
            QProcess localedef;
            localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", made});
            // The outcome of the run is not looked at here. Whether the locale works is decided by
            // reading the separator again at the end.
            localedef.waitForFinished(120000);
        }
        // LOCPATH makes the C library look for locales in this folder. The one made above is named
        // like the value of LC_ALL, which is how it is found.
        qputenv("LOCPATH", QFile::encodeName(locale_folder.path()));
        return korvan::ReadLocaleDecimalSeparator() == ',';
    }

    // An empty optional means that the variable was not set. It is then removed again and not set
    // to an empty text, which would be a different state.
    static void RestoreVariable(const char* name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }

    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so the
    // two are told apart first.
    static std::optional<QByteArray> SavedVariable(const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }

    QTemporaryDir locale_folder;
    std::optional<QByteArray> saved_lc_all;
    std::optional<QByteArray> saved_locpath;

    QString FocusName() const {
        QWidget* focus = QApplication::focusWidget();
        // With no focus at all the result is a readable text, so that a failed comparison shows
        // what happened.
        if (focus == nullptr) {
            return "<none>";
        }
        // The tab bar inside the page control stands for the page tabs.
        if (focus->parentWidget() == window->PageControl1 && qobject_cast<QTabBar*>(focus)) {
            return "PageControl1";
        }
        return focus->objectName();
    }

    // Shows the window and waits until it is active, because QApplication::focusWidget() is null
    // while no window of the program has the focus. A QVERIFY that fails in here marks the test as
    // failed but returns only from this helper; the caller goes on.
    void ShowAndActivate() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Without a window manager (Xvfb) nothing else gives the window the focus.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

  private slots:
    // Runs once before the first test, so the two variables are saved before UseCommaLocale() can
    // change them. cleanup() relies on these values after each test.
    void initTestCase() {
        saved_lc_all = SavedVariable("LC_ALL");
        saved_locpath = SavedVariable("LOCPATH");
        // The offscreen platform warns about a window-manager feature it lacks.
        static QtMessageHandler previous = nullptr;
        // Qt takes a plain function pointer here, so the lambda cannot capture anything. The
        // earlier handler is static for that reason, and messages other than the filtered one are
        // passed on to it.
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (!message.contains("propagateSizeHints")) {
                    previous(type, context, message);
                }
            });
    }

    void init() {
        window = std::make_unique<TFrmMain>();
        // The separator is fixed so that the tests written with "0.7" give the same result
        // whatever locale the machine has. The comma tests undo this, by making a window of their
        // own or by sending a locale change.
        window->SetDecimalSeparator('.');
        ShowAndActivate();
    }

    void cleanup() {
        // The window goes first, while the environment it was tested in still stands, and the
        // variables are put back after it.
        window.reset();
        RestoreVariable("LC_ALL", saved_lc_all);
        RestoreVariable("LOCPATH", saved_locpath);
        // Fails if a test has left a modal box open. It stands last because a failed QCOMPARE
        // returns at once, and the variables would then not be restored for the next test.
        QCOMPARE(QApplication::topLevelWidgets().size() > 0 &&
                     QApplication::activeModalWidget() != nullptr,
                 false);
    }

    // Each row names a control, the class it must inherit from, its parent, its place and its
    // text. An empty parent stands for the central widget. Places are relative to the parent:
    // Label1 at (8, 32) in GroupBox1, which is itself at (0, 96), appears at (8, 128) on its page.
    void controlsStandWhereTheLayoutSays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        struct Row {
            const char *name, *role, *parent;
            QRect geometry;
            // A null pointer and an empty text mean different things: with nullptr the text of a
            // picture label or the page control is not checked, while "" demands that a memo is
            // empty.
            const char* text;
        };
        // The rows go page by page. The numbers in the names do not always follow the pages:
        // TabSheet4 holds Image5, BitBtnCalc2 and Memo2, while TabSheet5 holds Image4.
        const Row rows[] = {
            {"PageControl1", "QTabWidget", "", QRect(8, 8, 865, 577), nullptr},
            {"BitBtnClose", "QPushButton", "", QRect(400, 592, 75, 25), "关闭(&C)"},
            {"Image1", "QLabel", "TabSheet1", QRect(0, 8, 239, 84), nullptr},
            {"GroupBox1", "QGroupBox", "TabSheet1", QRect(0, 96, 313, 441), "单相半波整流"},
            {"Label1", "QLabel", "GroupBox1", QRect(8, 32, 108, 12), "二极管正向压降(V):"},
            {"Label2", "QLabel", "GroupBox1", QRect(8, 64, 114, 12), "变压器次边电压(V)："},
            {"Label3", "QLabel", "GroupBox1", QRect(8, 96, 102, 12), "负载电阻值(omu)："},
            {"EditVd", "QLineEdit", "GroupBox1", QRect(120, 24, 177, 20), "0.7"},
            {"EditV2", "QLineEdit", "GroupBox1", QRect(128, 56, 121, 20), "6"},
            {"EditR", "QLineEdit", "GroupBox1", QRect(120, 88, 121, 20), "8"},
            {"BitBtnCalc", "QPushButton", "GroupBox1", QRect(224, 128, 75, 25), "计算"},
            {"GroupBox2", "QGroupBox", "TabSheet1", QRect(320, 8, 529, 529), "计算结果区"},
            {"Memo", "QPlainTextEdit", "GroupBox2", QRect(8, 24, 505, 489), ""},
            {"Image2", "QLabel", "TabSheet2", QRect(0, 16, 239, 100), nullptr},
            {"GroupBox3", "QGroupBox", "TabSheet2", QRect(0, 128, 305, 409), "单相全波整流电路"},
            {"Label4", "QLabel", "GroupBox3", QRect(8, 32, 96, 12), "二极管压降(Vd)："},
            {"Label5", "QLabel", "GroupBox3", QRect(8, 64, 150, 12), "变压器次边对抽头电压(V)："},
            {"Label6", "QLabel", "GroupBox3", QRect(8, 96, 102, 12), "负载电阻值(Omu)："},
            {"EditVd1", "QLineEdit", "GroupBox3", QRect(104, 24, 121, 20), "0.7"},
            {"EditV22", "QLineEdit", "GroupBox3", QRect(160, 56, 121, 20), "6"},
            {"EditRL", "QLineEdit", "GroupBox3", QRect(112, 88, 121, 20), "8"},
            {"BitBtnCalc1", "QPushButton", "GroupBox3", QRect(216, 112, 75, 25), "计算"},
            {"Memo1", "QPlainTextEdit", "TabSheet2", QRect(312, 16, 537, 521), ""},
            {"Image3", "QLabel", "TabSheet3", QRect(0, 16, 287, 102), nullptr},
            {"GroupBox4", "QGroupBox", "TabSheet3", QRect(0, 128, 289, 409), "单相桥式整流"},
            {"Label7", "QLabel", "GroupBox4", QRect(8, 32, 114, 12), "二极管正向压降(V)："},
            {"Label8", "QLabel", "GroupBox4", QRect(8, 64, 114, 12), "变压器次边电压(V)："},
            {"Label9", "QLabel", "GroupBox4", QRect(8, 96, 102, 12), "负载电阻值(Omu)："},
            {"EditVd2", "QLineEdit", "GroupBox4", QRect(128, 24, 121, 20), "0.7"},
            {"EditV32", "QLineEdit", "GroupBox4", QRect(120, 56, 121, 20), "6"},
            {"EditRL3", "QLineEdit", "GroupBox4", QRect(112, 88, 121, 20), "8"},
            {"BitBtnCalc3", "QPushButton", "GroupBox4", QRect(200, 112, 75, 25), "计算"},
            {"Memo3", "QPlainTextEdit", "TabSheet3", QRect(296, 8, 553, 529), ""},
            {"Image5", "QLabel", "TabSheet4", QRect(8, 16, 209, 229), nullptr},
            {"GroupBox5", "QGroupBox", "TabSheet4", QRect(8, 248, 305, 289), "3相半波整流参数"},
            {"Label10", "QLabel", "GroupBox5", QRect(8, 32, 114, 12), "二极管正向压降(V)："},
            {"Label11", "QLabel", "GroupBox5", QRect(8, 64, 114, 12), "变压器次边电压(V)："},
            {"Label12", "QLabel", "GroupBox5", QRect(8, 96, 102, 12), "负载电阻值(Omu)："},
            {"EditVd4", "QLineEdit", "GroupBox5", QRect(120, 24, 121, 20), "0.7"},
            {"EditV42", "QLineEdit", "GroupBox5", QRect(120, 56, 121, 20), "220"},
            {"EditRL4", "QLineEdit", "GroupBox5", QRect(112, 88, 121, 20), "100"},
            {"BitBtnCalc2", "QPushButton", "GroupBox5", QRect(216, 128, 75, 25), "计算"},
            {"Memo2", "QPlainTextEdit", "TabSheet4", QRect(328, 8, 521, 529), ""},
            {"Image4", "QLabel", "TabSheet5", QRect(0, 8, 444, 290), nullptr},
            {"GroupBox6", "QGroupBox", "TabSheet5", QRect(0, 304, 441, 241), "3相桥式整流参数"},
            {"Label13", "QLabel", "GroupBox6", QRect(8, 32, 114, 12), "二极管正向压降(V)："},
            {"Label14", "QLabel", "GroupBox6", QRect(8, 64, 114, 12), "变压器次边电压(V)："},
            {"Label15", "QLabel", "GroupBox6", QRect(8, 96, 102, 12), "负载电阻值(Omu)："},
            {"EditVd5", "QLineEdit", "GroupBox6", QRect(120, 24, 121, 20), "0.7"},
            {"EditV52", "QLineEdit", "GroupBox6", QRect(120, 56, 121, 20), "220"},
            {"EditRL5", "QLineEdit", "GroupBox6", QRect(112, 88, 121, 20), "100"},
            {"BitBtnCalc4", "QPushButton", "GroupBox6", QRect(216, 128, 75, 25), "计算"},
            {"Memo4", "QPlainTextEdit", "TabSheet5", QRect(456, 8, 393, 537), ""},
        };
        for (const Row& row : rows) {
            // The null pointer becomes a null QString, which the test can still tell from an empty
            // one with isNull(). The control's name is also the tag of the row, so a failure says
            // which control is wrong.
            QTest::newRow(row.name) << row.name << row.role << row.parent << row.geometry
                                    << (row.text ? QString::fromUtf8(row.text) : QString());
        }
    }

    void controlsStandWhereTheLayoutSays() {
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // The search goes through all levels below the window, so the name alone finds controls
        // inside pages and group boxes. The parent is checked separately below.
        QWidget* control = window->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // inherits() also accepts classes derived from the role, so a control may be a subclass of
        // the plain Qt widget.
        QVERIFY(control->inherits(role.toLatin1()));
        if (parent.isEmpty()) {
            QCOMPARE(control->parentWidget(), window->centralWidget());
            QCOMPARE(window->centralWidget()->geometry(), QRect(0, 0, 876, 622));
        } else {
            QCOMPARE(control->parentWidget()->objectName(), parent);
        }
        QCOMPARE(control->geometry(), geometry);
        // Each kind of control keeps its text under another name, so the type decides what is
        // compared. The label branch comes last and needs a text that is not null, which leaves
        // out the pictures and the page control.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(edit->text(), text);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(group->title(), text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            QCOMPARE(memo->toPlainText(), text);
        } else if (!text.isNull()) {
            QCOMPARE(qobject_cast<QLabel*>(control)->text(), text);
        }
    }

    void windowAndPages() {
        QCOMPARE(window->objectName(), QString("FrmMain"));
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Korvan整流电路计算"));
        // The height is the 622 of the central widget plus the 19 of the status bar.
        QCOMPARE(window->size(), QSize(876, 641));
        QCOMPARE(window->font().pixelSize(), 12);
        // Centred on the virtual desktop by the design frame of 884 x 675.
        const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
        // On a desktop of 1920 x 1080 this gives (518, 202), as 405 / 2 is cut to 202. On one
        // narrower than 884 or lower than 675 the difference is negative, and the position stays
        // at 0 so that the top left corner can be reached.
        QCOMPARE(window->pos(), QPoint(std::max(0, (desktop.width() - 884) / 2),
                                       std::max(0, (desktop.height() - 675) / 2)));
        const QStringList captions = {"单相半波整流电路", "单相全波整流", "单相桥式整流",
                                      "三相半波整流", "3相桥式整流"};
        QCOMPARE(window->PageControl1->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(window->PageControl1->tabText(i), captions[i]);
            QCOMPARE(window->PageControl1->widget(i)->objectName(),
                     QString("TabSheet%1").arg(i + 1));
        }
        QCOMPARE(window->PageControl1->currentIndex(), 0);
        QCOMPARE(window->StatusBar1->geometry(), QRect(0, 622, 876, 19));
        QCOMPARE(window->StatusBar1->findChild<QLabel*>("StatusPanel0")->text(),
                 QString::fromUtf8("就绪"));
        QCOMPARE(window->StatusBar1->findChild<QLabel*>("StatusPanel0")->width(), 50);
        QVERIFY(window->StatusBar1->isSizeGripEnabled());
        // The status bar has a font of its own; a different size or a different family is enough
        // to show that it does not simply take over the window's.
        QVERIFY(window->StatusBar1->font().pixelSize() != 12 ||
                window->StatusBar1->font().family() != window->font().family());
        for (QPlainTextEdit* memo : Memos()) {
            QVERIFY(memo->toPlainText().isEmpty());
            QVERIFY(!memo->isReadOnly());
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }
        // An edit is announced by the caption of the label beside it. The first edit of the first
        // page and the last one of the last page are checked.
        QCOMPARE(window->EditVd->accessibleName(), QString::fromUtf8("二极管正向压降(V):"));
        QCOMPARE(window->EditRL5->accessibleName(), QString::fromUtf8("负载电阻值(Omu)："));
    }

    void focusStartsOnThePageTabs() { QCOMPARE(FocusName(), QString("PageControl1")); }

    void tabOrderPerPage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("page 1") << 0
                                << QStringList{"EditVd", "EditV2", "EditR", "BitBtnCalc", "Memo"};
        QTest::newRow("page 2") << 1
                                << QStringList{"EditVd1", "EditV22", "EditRL", "BitBtnCalc1",
                                               "Memo1"};
        QTest::newRow("page 3") << 2
                                << QStringList{"EditVd2", "EditV32", "EditRL3", "BitBtnCalc3",
                                               "Memo3"};
        QTest::newRow("page 4") << 3
                                << QStringList{"EditVd4", "EditV42", "EditRL4", "BitBtnCalc2",
                                               "Memo2"};
        // On this page the edits are visited from the resistance up to the diode drop, yet the
        // button and the memo still follow them. A tab order set by position on the page would
        // break this row.
        QTest::newRow("page 5 runs bottom-up")
            << 4 << QStringList{"EditRL5", "EditV52", "EditVd5", "BitBtnCalc4", "Memo4"};
    }

    void tabOrderPerPage() {
        QFETCH(int, page);
        QFETCH(QStringList, order);
        window->PageControl1->setCurrentIndex(page);
        // The walk starts on the page tabs, so the first Tab press must reach the first control in
        // the row's list.
        window->PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // Two presses more than the page has stops: five controls, then the close button, then
        // back to the page tabs. The last one shows that the chain closes and that no control of a
        // hidden page is in it.
        for (int i = 0; i < order.size() + 2; ++i) {
            // The focus widget is asked for again each time, because the key has to go to the
            // control that the press before has reached.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << FocusName();
        }
        const QStringList expected = order + QStringList{"BitBtnClose", "PageControl1"};
        QCOMPARE(visited, expected);
    }

    // kind is cast to TRectifierKind in the test, so these rows also fix the numeric order of the
    // enum: 0 to 4 in the order of the pages. The three texts are the defaults that the edits
    // already hold; the test types nothing.
    void pressOnEveryPageFillsOnlyItsMemo_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("volt");
        QTest::addColumn<QString>("res");
        QTest::newRow("half-wave") << 0 << 0 << "0.7"
                                   << "6"
                                   << "8";
        QTest::newRow("full-wave") << 1 << 1 << "0.7"
                                   << "6"
                                   << "8";
        QTest::newRow("bridge") << 2 << 2 << "0.7"
                                << "6"
                                << "8";
        QTest::newRow("three-phase half-wave") << 3 << 3 << "0.7"
                                               << "220"
                                               << "100";
        QTest::newRow("three-phase bridge") << 4 << 4 << "0.7"
                                            << "220"
                                            << "100";
    }

    void pressOnEveryPageFillsOnlyItsMemo() {
        QFETCH(int, page);
        QFETCH(int, kind);
        QFETCH(QString, drop);
        QFETCH(QString, volt);
        QFETCH(QString, res);
        const QList<QPushButton*> buttons = Buttons();
        window->PageControl1->setCurrentIndex(page);
        QTest::mouseClick(buttons[page], Qt::LeftButton);
        QTest::mouseClick(buttons[page], Qt::LeftButton);  // a second press replaces the first
        // The byte arrays made by toLatin1() live until the end of this statement, long enough for
        // the pointers that Report() reads.
        const QString expected = Report(drop.toLatin1(), volt.toLatin1(), res.toLatin1(),
                                        static_cast<korvan::TRectifierKind>(kind));
        for (int i = 0; i < 5; ++i) {
            // The other four memos must still be empty, so a button wired to the wrong page fails
            // here even if its figures are right.
            QCOMPARE(Memos()[i]->toPlainText(), i == page ? expected : QString());
        }
        QCOMPARE(QApplication::focusWidget(), buttons[page]);
    }

    // On page 1 the memo column names GroupBox2, because Memo lies inside that box and not
    // directly on the page. The test compares places, and these need a common parent.
    void picturesFitBesideTheInputsAndReports_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("memo");
        QTest::newRow("page 1") << "Image1"
                                << "GroupBox1"
                                << "GroupBox2";
        QTest::newRow("page 2") << "Image2"
                                << "GroupBox3"
                                << "Memo1";
        QTest::newRow("page 3") << "Image3"
                                << "GroupBox4"
                                << "Memo3";
        QTest::newRow("page 4 holds Image5") << "Image5"
                                             << "GroupBox5"
                                             << "Memo2";
        QTest::newRow("page 5 holds Image4") << "Image4"
                                             << "GroupBox6"
                                             << "Memo4";
    }

    void picturesFitBesideTheInputsAndReports() {
        QFETCH(QString, image);
        QFETCH(QString, group);
        QFETCH(QString, memo);
        auto* picture = window->findChild<QLabel*>(image);
        const QWidget* page = picture->parentWidget();
        // Equal sizes mean that the picture is shown neither cut off nor with space left over.
        QCOMPARE(picture->pixmap().size(), picture->size());
        QVERIFY(!picture->autoFillBackground());
        // Geometries are relative to the parent, so the overlap checks below mean something only
        // when the three widgets share one page.
        QCOMPARE(window->findChild<QWidget*>(group)->parentWidget(), page);
        QCOMPARE(window->findChild<QWidget*>(memo)->parentWidget(), page);
        QVERIFY(!picture->geometry().intersects(window->findChild<QWidget*>(group)->geometry()));
        QVERIFY(!picture->geometry().intersects(window->findChild<QWidget*>(memo)->geometry()));
        // The picture is not painted over by a page background of its own.
        QVERIFY(picture->pixmap().toImage().pixelColor(0, 0).alpha() == 0);
    }

    void pressesLeaveThePicturesAlone() {
        QList<QImage> before;
        for (const char* name : {"Image1", "Image2", "Image3", "Image4", "Image5"}) {
            before << window->findChild<QLabel*>(name)->pixmap().toImage();
        }
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        // The second press fails on the zero resistance. Both ways through a press, the good and
        // the failing one, must leave the pictures unchanged, and the watcher closes the box that
        // the failure brings up.
        window->EditR->setText("0");
        BoxWatcher watcher;
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        int i = 0;
        for (const char* name : {"Image1", "Image2", "Image3", "Image4", "Image5"}) {
            QCOMPARE(window->findChild<QLabel*>(name)->pixmap().toImage(), before[i++]);
        }
    }

    // The one test that spells out a whole report, so a change in the formulas or the number
    // format shows here. The figures follow from the default inputs: 0.45 * (6 - 0.7) = 2.385 V,
    // 2.385 / 8 = 0.298125 A and 2.385 * 0.298125 = 0.711028125 W.
    void halfWaveDefaultReportLines() {
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        QCOMPARE(window->Memo->toPlainText(),
                 QString::fromUtf8("****计算结果****\n负载电压:2.385V\n负载电流:0.298125A\n"
                                   "负载功率:0.711028125W\n波纹系数:1.21\n脉动系数:1.57\n"
                                   "二极管承受最大反向电压Vdr:8.46V\n二极管平均电流:0.298125A\n"
                                   "整流变压器平均计算容量Pt:2.19707690625VA\n"));
    }

    void failedPressShowsOneBoxAndChangesNothing_data() {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("volt");
        QTest::addColumn<QString>("res");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << "abc"
                                      << "6"
                                      << "8"
                                      << "'abc' is not a valid floating point value.";
        // Both the voltage and the resistance are unreadable, and the message must name the
        // voltage: the fields are read in order and the first failure ends the press.
        QTest::newRow("first wrong field wins") << "0.7"
                                                << "x"
                                                << "y"
                                                << "'x' is not a valid floating point value.";
        QTest::newRow("zero resistance") << "0.7"
                                         << "6"
                                         << "0"
                                         << "Floating point division by zero.";
        // With the drop equal to the voltage, 6 - 6 leaves 0, and 0 / 0 is an invalid operation.
        // In the row above the voltage left is 5.3, so the same zero resistance is a division by
        // zero.
        QTest::newRow("zero over zero") << "6"
                                        << "6"
                                        << "0"
                                        << "Invalid floating point operation.";
        // The text is a well-formed number, but a double ends near 1.8E308, so the message is
        // about overflow and not about the format.
        QTest::newRow("overflow") << "0.7"
                                  << "1E400"
                                  << "8"
                                  << "Floating point overflow.";
        QTest::newRow("markup is shown as text")
            << "<b>1</b>"
            << "6"
            << "8"
            << "'<b>1</b>' is not a valid floating point value.";
    }

    void failedPressShowsOneBoxAndChangesNothing() {
        QFETCH(QString, drop);
        QFETCH(QString, volt);
        QFETCH(QString, res);
        QFETCH(QString, message);
        window->PageControl1->setCurrentIndex(1);
        // The memo gets a text first, so that a press which clears it before computing would be
        // noticed.
        window->Memo1->setPlainText("typed by the user");
        window->EditVd1->setText(drop);
        window->EditV22->setText(volt);
        window->EditRL->setText(res);
        BoxWatcher watcher;
        QTest::mouseClick(window->BitBtnCalc1, Qt::LeftButton);
        // Exactly one box, and the check has to come before front(), which needs a non-empty
        // vector.
        QCOMPARE(watcher.seen.size(), size_t{1});
        const BoxWatcher::Seen& box = watcher.seen.front();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, QString::fromUtf8("Korvan整流电路计算"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.button_count, 1);
        QVERIFY(box.ok_button);
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QCOMPARE(window->Memo1->toPlainText(), QString("typed by the user"));
        QCOMPARE(window->EditVd1->text(), drop);
        QCOMPARE(window->EditRL->text(), res);
        // The focus comes back to the button through window events after the box has closed, so
        // the comparison is repeated until it holds or times out.
        QTRY_COMPARE(QApplication::focusWidget(), window->BitBtnCalc1);
    }

    // The press must compute the whole report before it touches the memo; otherwise the failing
    // second press would lose or cut the first report.
    void failedPressAfterSuccessKeepsTheReport() {
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        const QString report = window->Memo->toPlainText();
        window->EditR->setText("0");
        BoxWatcher watcher;
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), size_t{1});
        QCOMPARE(window->Memo->toPlainText(), report);
    }

    void longTextReachesTheCalculationWhole() {
        // A QLineEdit keeps 32767 characters unless its limit is raised, so 100001 would be cut.
        // The "x" at the end makes the text unreadable as a number, and the message then repeats
        // it. If the end were lost on the way, the text would be all digits and the message a
        // different one.
        const QString text = QString(100000, QChar('1')) + "x";
        window->EditVd->setText(text);
        QCOMPARE(window->EditVd->text().size(), text.size());
        BoxWatcher watcher;
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), size_t{1});
        QCOMPARE(watcher.seen.front().text, "'" + text + "' is not a valid floating point value.");
    }

    // Keys are stored as int and cast back in the test. Enter computes only when the button has
    // the focus: in an edit it must not act as a press of a default button.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("computes");
        QTest::newRow("Enter in an edit") << "EditVd" << int(Qt::Key_Return) << false;
        QTest::newRow("Esc in an edit") << "EditVd" << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc on the button") << "BitBtnCalc" << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter on the button") << "BitBtnCalc" << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on the button") << "BitBtnCalc" << int(Qt::Key_Enter) << true;
        QTest::newRow("Space on the button") << "BitBtnCalc" << int(Qt::Key_Space) << true;
    }

    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, computes);
        QWidget* target = window->findChild<QWidget*>(focus);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        // The memo is empty in a new window, so any text in it means that the key has started a
        // calculation.
        QCOMPARE(window->Memo->toPlainText().isEmpty(), !computes);
        // Esc closes a dialog in Qt but must not close this window.
        QVERIFY(window->isVisible());
    }

    // Enter belongs to the memo as a line break, while Tab moves on instead of inserting a tab
    // character. The memo is the last stop of its page, so the close button comes next.
    void enterInAMemoInsertsALineBreakAndTabLeavesIt() {
        window->Memo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(window->Memo, "ab");
        QTest::keyClick(window->Memo, Qt::Key_Return);
        QTest::keyClicks(window->Memo, "c");
        QCOMPARE(window->Memo->toPlainText(), QString("ab\nc"));
        QTest::keyClick(window->Memo, Qt::Key_Tab);
        QCOMPARE(FocusName(), QString("BitBtnClose"));
    }

    // Arriving by Tab or by Shift+Tab selects the whole text, so typing replaces the value.
    // localeChangeRewritesOnlyTheDefaults depends on this.
    void keyboardFocusSelectsTheWholeEdit() {
        window->EditV2->setFocus(Qt::TabFocusReason);
        QCOMPARE(window->EditV2->selectedText(), QString("6"));
        window->EditR->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(window->EditR->selectedText(), QString("8"));
    }

    void ctrlTabSwitchesPagesWithWrapAround() {
        window->EditVd->setFocus(Qt::TabFocusReason);
        // Ctrl+Tab is sent to the control that has the focus, not to the tab bar, so the key has
        // to work from inside a page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window->PageControl1->currentIndex(), 1);
        window->PageControl1->setCurrentIndex(4);
        window->EditVd5->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window->PageControl1->currentIndex(), 0);
        // Qt reports Tab with Shift as Key_Backtab, so the backward step is sent that way. From
        // page index 0 it wraps round to 4.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->PageControl1->currentIndex(), 4);
        // A text field handles Tab keys itself, so the memo is tried separately: with Ctrl the
        // page must still change.
        window->Memo4->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->Memo4, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window->PageControl1->currentIndex(), 0);
    }

    // The arrow keys switch pages while the tab bar itself has the focus.
    void arrowsOnTheTabsSwitchPages() {
        window->PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->PageControl1->tabBar(), Qt::Key_Right);
        QCOMPARE(window->PageControl1->currentIndex(), 1);
        QTest::keyClick(window->PageControl1->tabBar(), Qt::Key_Left);
        QCOMPARE(window->PageControl1->currentIndex(), 0);
    }

    void closeKeys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Alt+C in an edit") << "EditVd" << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+C in a memo") << "Memo" << int(Qt::AltModifier) << true;
        // On a button, which takes no typing, the letter alone works like Alt+C. In an edit or a
        // memo the same key is text and must leave the window open.
        QTest::newRow("C on a compute button") << "BitBtnCalc" << int(Qt::NoModifier) << true;
        QTest::newRow("C in an edit is typed") << "EditVd" << int(Qt::NoModifier) << false;
        QTest::newRow("C in a memo is typed") << "Memo" << int(Qt::NoModifier) << false;
    }

    void closeKeys() {
        QFETCH(QString, focus);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        QWidget* target = window->findChild<QWidget*>(focus);
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, Qt::Key_C, Qt::KeyboardModifiers(modifiers));
        // Alt+C presses the button, which clicks after its short animation.
        QTRY_COMPARE(window->isVisible(), !closes);
        // When the window should stay open, the check above passes at once, before a delayed click
        // could have closed it. The extra 200 ms gives such a click time to show.
        if (!closes) {
            QTest::qWait(200);
            QVERIFY(window->isVisible());
        }
    }

    // Closing must only hide the window and not delete it: isVisible() is read afterwards, and
    // cleanup() still deletes it through the unique_ptr.
    void closeButtonClosesTheWindow() {
        QTest::mouseClick(window->BitBtnClose, Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }

    void resizingMovesOnlyTheStatusBar() {
        const QRect pages = window->PageControl1->geometry();
        const QRect close = window->BitBtnClose->geometry();
        window->resize(1100, 800);
        // The bar keeps its height of 19 and moves to the new lower edge: 800 - 19 = 781, over the
        // full width of 1100. The layout may follow in a later event, so the check is repeated.
        QTRY_COMPARE(window->StatusBar1->geometry(), QRect(0, 781, 1100, 19));
        QCOMPARE(window->PageControl1->geometry(), pages);
        QCOMPARE(window->BitBtnClose->geometry(), close);
    }

    void localeChangeRereadsTheSeparator() {
        // The separator is first set by hand, so that the event has something to replace with the
        // value of the environment.
        window->SetDecimalSeparator(',');
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(window.get(), &change);
        QCOMPARE(window->DecimalSeparator(), korvan::ReadLocaleDecimalSeparator());
    }

    // The window made where the decimal symbol is ",": the default texts are
    // shown with it, and the first press on them gives the report.
    void commaLocaleDefaultsGiveTheReport_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QString>("voltage_line");
        QTest::newRow("half-wave")
            << 0 << 0 << QStringList{"0,7", "6", "8"} << QString::fromUtf8("负载电压:2,385V");
        QTest::newRow("full-wave")
            << 1 << 1 << QStringList{"0,7", "6", "8"} << QString::fromUtf8("负载电压:4,77V");
        QTest::newRow("bridge") << 2 << 2 << QStringList{"0,7", "6", "8"}
                                << QString::fromUtf8("负载电压:4,77V");
        QTest::newRow("three-phase half-wave")
            << 3 << 3 << QStringList{"0,7", "220", "100"} << QString::fromUtf8("负载电压:256,581V");
        QTest::newRow("three-phase bridge")
            << 4 << 4 << QStringList{"0,7", "220", "100"} << QString::fromUtf8("负载电压:513,162V");
    }

    void commaLocaleDefaultsGiveTheReport() {
        QFETCH(int, page);
        QFETCH(int, kind);
        QFETCH(QStringList, defaults);
        QFETCH(QString, voltage_line);
        if (!UseCommaLocale()) {
            QSKIP("the de_DE.UTF-8 locale cannot be made here");
        }
        // The window from init() was made before the environment changed and was set to ".". A new
        // one is needed to see what the constructor takes from the locale, and no separator is set
        // on it.
        window = std::make_unique<TFrmMain>();
        ShowAndActivate();
        QCOMPARE(window->DecimalSeparator(), ',');
        QStringList shown;
        for (QLineEdit* edit : Edits(page)) {
            shown << edit->text();
        }
        QCOMPARE(shown, defaults);
        window->PageControl1->setCurrentIndex(page);
        BoxWatcher watcher;
        QTest::mouseClick(Buttons()[page], Qt::LeftButton);
        // No box may come up: the defaults must be readable by the same rule they are shown with.
        QCOMPARE(watcher.seen.size(), size_t{0});
        const QString report = Memos()[page]->toPlainText();
        QCOMPARE(report,
                 Report(defaults[0].toLatin1(), defaults[1].toLatin1(), defaults[2].toLatin1(),
                        static_cast<korvan::TRectifierKind>(kind), ','));
        QCOMPARE(report.split('\n').value(1), voltage_line);
    }

    // A change of the decimal symbol rewrites the defaults still shown; a
    // typed text stays as typed and is read by the new rule.
    void localeChangeRewritesOnlyTheDefaults() {
        if (!UseCommaLocale()) {
            QSKIP("the de_DE.UTF-8 locale cannot be made here");
        }
        window->PageControl1->setCurrentIndex(1);
        window->EditV22->setFocus(Qt::TabFocusReason);
        // The focus by Tab has selected the old "6", so the keys replace it and the edit holds
        // "7.5", not "67.5".
        QTest::keyClicks(window->EditV22, "7.5");
        QEvent change(QEvent::LocaleChange);
        // The environment now says ",", while the window still has the "." from init(). The event
        // makes it read the separator again.
        QApplication::sendEvent(window.get(), &change);
        QCOMPARE(window->DecimalSeparator(), ',');
        QCOMPARE(window->EditVd1->text(), QString("0,7"));
        QCOMPARE(window->EditV22->text(), QString("7.5"));
        QCOMPARE(window->EditRL->text(), QString("8"));
        // This edit is on a page that is not shown; the rewrite must reach those too.
        QCOMPARE(window->EditVd5->text(), QString("0,7"));
        BoxWatcher watcher;
        QTest::mouseClick(window->BitBtnCalc1, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), size_t{1});
        QCOMPARE(watcher.seen.front().text, QString("'7.5' is not a valid floating point value."));
        window->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(window->BitBtnCalc, Qt::LeftButton);
        // The watcher keeps counting through the test, so a count still at 1 means that this press
        // brought up no second box.
        QCOMPARE(watcher.seen.size(), size_t{1});
        QCOMPARE(window->Memo->toPlainText(),
                 Report("0,7", "6", "8", korvan::TRectifierKind::rkSinglePhaseHalfWave, ','));

        // The way back works alike: the defaults turn to "0.7" again, and the typed text is still
        // left alone.
        window->SetDecimalSeparator('.');
        QCOMPARE(window->EditVd->text(), QString("0.7"));
        QCOMPARE(window->EditVd1->text(), QString("0.7"));
        QCOMPARE(window->EditV22->text(), QString("7.5"));
    }

    // The last character decides. In these rows a stop is added when that character comes after
    // "." in ASCII, such as a letter, a digit, ":" or "/", and the text is left as it is for "."
    // itself and the characters before it, such as a space, "'", ")" or "-". An empty message
    // stays empty.
    void fullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Floating point overflow"
                                << "Floating point overflow.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("colon") << "value:"
                               << "value:.";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        // In UTF-8 the last byte of this text is above 0x7F, which is a negative number where char
        // is signed. It must still count as a character that gets a stop.
        QTest::newRow("Chinese") << "计算"
                                 << "计算.";
        QTest::newRow("full stop") << "done."
                                   << "done.";
        QTest::newRow("parenthesis") << "(x)"
                                     << "(x)";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("apostrophe") << "'x'"
                                    << "'x'";
        QTest::newRow("space") << "a "
                               << "a ";
        QTest::newRow("line break") << "a\n"
                                    << "a\n";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(korvan::WithFullStop(message.toStdString())), shown);
    }

    // On a real X server: the window font is a CJK face that has the captions' glyphs.
    void chineseTextHasGlyphs() {
        const QFontMetrics metrics(window->Label1->font());
        for (QChar c : QString::fromUtf8("二极管正向压降计算结果关闭")) {
            // Each character is tested alone, and a failure prints the family that the system
            // really chose, which may differ from the one asked for.
            QVERIFY2(metrics.inFont(c), qPrintable(QFontInfo(window->Label1->font()).family()));
        }
    }
};

// Makes the QApplication and runs the slots of the class. The moc output is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
