#include "Umain.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <limits>
#include <variant>

#include "application.h"
#include "images/application_icon.h"
#include "images/circuit_diagrams.h"
#include "numeric_text.h"

namespace korvan {

// ---- Control kinds ---------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());  // Qt's default stops at 32767
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason) {
        selectAll();
    }
}

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

// ---- Circuit pictures ------------------------------------------------------

namespace {

// Keeps a picture's diagram drawn for the device pixel ratio it is shown at:
// drawn once at creation, and again when the window moves to a screen with
// another ratio, so that wires stay one colour and the labels are set at the
// display's size instead of being enlarged. At a ratio of 1 the picture is
// the plain 1x drawing.
class DiagramPicture final : public QObject {
  public:
    DiagramPicture(QLabel* picture, TRectifierKind kind)
        : QObject(picture), picture_(picture), kind_(kind) {
        picture->installEventFilter(this);
        Redraw();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
            case QEvent::DevicePixelRatioChange:
#endif
            case QEvent::Show:
            case QEvent::Paint:  // catches a ratio change that came without an event
                GuardEvent([this] { Redraw(); });
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Redraw() {
        const qreal ratio = picture_->devicePixelRatioF();
        const QPixmap current = picture_->pixmap();
        if (!current.isNull() && current.devicePixelRatio() == ratio) {
            return;
        }
        picture_->setPixmap(QPixmap::fromImage(RenderDiagram(DiagramFor(kind_), ratio)));
    }

    QLabel* picture_;
    TRectifierKind kind_;
};

}  // namespace

// ---- Layout tables ---------------------------------------------------------

namespace {

using SheetMember = QWidget* TFrmMain::*;
using GroupMember = QGroupBox* TFrmMain::*;
using LabelMember = QLabel* TFrmMain::*;
using EditMember = TEdit* TFrmMain::*;
using ButtonMember = TBitBtn* TFrmMain::*;
using MemoMember = TMemo* TFrmMain::*;

struct PageRow {
    SheetMember sheet;
    const char* name;
    const char* caption;
};

constexpr PageRow kPages[] = {
    {&TFrmMain::TabSheet1, "TabSheet1", "单相半波整流电路"},
    {&TFrmMain::TabSheet2, "TabSheet2", "单相全波整流"},
    {&TFrmMain::TabSheet3, "TabSheet3", "单相桥式整流"},
    {&TFrmMain::TabSheet4, "TabSheet4", "三相半波整流"},
    {&TFrmMain::TabSheet5, "TabSheet5", "3相桥式整流"},
};

struct Geometry {
    int left, top, width, height;
};

// One control: its member, object name, parent (a page or a group box),
// geometry within the parent and caption or default text. Pictures have no
// text. Parents come before their children.
struct ControlRow {
    std::variant<GroupMember, LabelMember, EditMember, ButtonMember, MemoMember> member;
    const char* name;
    std::variant<SheetMember, GroupMember> parent;
    Geometry geometry;
    const char* text;
};

#define KORVAN_CONTROL(member, parent, left, top, width, height, text)                  \
    ControlRow {                                                                        \
        &TFrmMain::member, #member, &TFrmMain::parent, {left, top, width, height}, text \
    }

const ControlRow kControls[] = {
    // Page 1: single-phase half-wave.
    KORVAN_CONTROL(Image1, TabSheet1, 0, 8, 239, 84, nullptr),
    KORVAN_CONTROL(GroupBox1, TabSheet1, 0, 96, 313, 441, "单相半波整流"),
    KORVAN_CONTROL(Label1, GroupBox1, 8, 32, 108, 12, "二极管正向压降(V):"),
    KORVAN_CONTROL(Label2, GroupBox1, 8, 64, 114, 12, "变压器次边电压(V)："),
    KORVAN_CONTROL(Label3, GroupBox1, 8, 96, 102, 12, "负载电阻值(omu)："),
    KORVAN_CONTROL(EditVd, GroupBox1, 120, 24, 177, 20, "0.7"),
    KORVAN_CONTROL(EditV2, GroupBox1, 128, 56, 121, 20, "6"),
    KORVAN_CONTROL(EditR, GroupBox1, 120, 88, 121, 20, "8"),
    KORVAN_CONTROL(BitBtnCalc, GroupBox1, 224, 128, 75, 25, "计算"),
    KORVAN_CONTROL(GroupBox2, TabSheet1, 320, 8, 529, 529, "计算结果区"),
    KORVAN_CONTROL(Memo, GroupBox2, 8, 24, 505, 489, ""),
    // Page 2: single-phase full-wave, centre-tapped.
    KORVAN_CONTROL(Image2, TabSheet2, 0, 16, 239, 100, nullptr),
    KORVAN_CONTROL(GroupBox3, TabSheet2, 0, 128, 305, 409, "单相全波整流电路"),
    KORVAN_CONTROL(Label4, GroupBox3, 8, 32, 96, 12, "二极管压降(Vd)："),
    KORVAN_CONTROL(Label5, GroupBox3, 8, 64, 150, 12, "变压器次边对抽头电压(V)："),
    KORVAN_CONTROL(Label6, GroupBox3, 8, 96, 102, 12, "负载电阻值(Omu)："),
    KORVAN_CONTROL(EditVd1, GroupBox3, 104, 24, 121, 20, "0.7"),
    KORVAN_CONTROL(EditV22, GroupBox3, 160, 56, 121, 20, "6"),
    KORVAN_CONTROL(EditRL, GroupBox3, 112, 88, 121, 20, "8"),
    KORVAN_CONTROL(BitBtnCalc1, GroupBox3, 216, 112, 75, 25, "计算"),
    KORVAN_CONTROL(Memo1, TabSheet2, 312, 16, 537, 521, ""),
    // Page 3: single-phase bridge.
    KORVAN_CONTROL(Image3, TabSheet3, 0, 16, 287, 102, nullptr),
    KORVAN_CONTROL(GroupBox4, TabSheet3, 0, 128, 289, 409, "单相桥式整流"),
    KORVAN_CONTROL(Label7, GroupBox4, 8, 32, 114, 12, "二极管正向压降(V)："),
    KORVAN_CONTROL(Label8, GroupBox4, 8, 64, 114, 12, "变压器次边电压(V)："),
    KORVAN_CONTROL(Label9, GroupBox4, 8, 96, 102, 12, "负载电阻值(Omu)："),
    KORVAN_CONTROL(EditVd2, GroupBox4, 128, 24, 121, 20, "0.7"),
    KORVAN_CONTROL(EditV32, GroupBox4, 120, 56, 121, 20, "6"),
    KORVAN_CONTROL(EditRL3, GroupBox4, 112, 88, 121, 20, "8"),
    KORVAN_CONTROL(BitBtnCalc3, GroupBox4, 200, 112, 75, 25, "计算"),
    KORVAN_CONTROL(Memo3, TabSheet3, 296, 8, 553, 529, ""),
    // Page 4: three-phase half-wave.
    KORVAN_CONTROL(Image5, TabSheet4, 8, 16, 209, 229, nullptr),
    KORVAN_CONTROL(GroupBox5, TabSheet4, 8, 248, 305, 289, "3相半波整流参数"),
    KORVAN_CONTROL(Label10, GroupBox5, 8, 32, 114, 12, "二极管正向压降(V)："),
    KORVAN_CONTROL(Label11, GroupBox5, 8, 64, 114, 12, "变压器次边电压(V)："),
    KORVAN_CONTROL(Label12, GroupBox5, 8, 96, 102, 12, "负载电阻值(Omu)："),
    KORVAN_CONTROL(EditVd4, GroupBox5, 120, 24, 121, 20, "0.7"),
    KORVAN_CONTROL(EditV42, GroupBox5, 120, 56, 121, 20, "220"),
    KORVAN_CONTROL(EditRL4, GroupBox5, 112, 88, 121, 20, "100"),
    KORVAN_CONTROL(BitBtnCalc2, GroupBox5, 216, 128, 75, 25, "计算"),
    KORVAN_CONTROL(Memo2, TabSheet4, 328, 8, 521, 529, ""),
    // Page 5: three-phase bridge.
    KORVAN_CONTROL(Image4, TabSheet5, 0, 8, 444, 290, nullptr),
    KORVAN_CONTROL(GroupBox6, TabSheet5, 0, 304, 441, 241, "3相桥式整流参数"),
    KORVAN_CONTROL(Label13, GroupBox6, 8, 32, 114, 12, "二极管正向压降(V)："),
    KORVAN_CONTROL(Label14, GroupBox6, 8, 64, 114, 12, "变压器次边电压(V)："),
    KORVAN_CONTROL(Label15, GroupBox6, 8, 96, 102, 12, "负载电阻值(Omu)："),
    KORVAN_CONTROL(EditVd5, GroupBox6, 120, 24, 121, 20, "0.7"),
    KORVAN_CONTROL(EditV52, GroupBox6, 120, 56, 121, 20, "220"),
    KORVAN_CONTROL(EditRL5, GroupBox6, 112, 88, 121, 20, "100"),
    KORVAN_CONTROL(BitBtnCalc4, GroupBox6, 216, 128, 75, 25, "计算"),
    KORVAN_CONTROL(Memo4, TabSheet5, 456, 8, 393, 537, ""),
};

#undef KORVAN_CONTROL

// Keyboard order within each page; page 5 runs its edits bottom-up.
const std::vector<const char*> kTabOrder[] = {
    {"EditVd", "EditV2", "EditR", "BitBtnCalc", "Memo"},
    {"EditVd1", "EditV22", "EditRL", "BitBtnCalc1", "Memo1"},
    {"EditVd2", "EditV32", "EditRL3", "BitBtnCalc3", "Memo3"},
    {"EditVd4", "EditV42", "EditRL4", "BitBtnCalc2", "Memo2"},
    {"EditRL5", "EditV52", "EditVd5", "BitBtnCalc4", "Memo4"},
};

// Each edit's accessible name is the caption of the label beside it.
struct EditLabel {
    const char* edit;
    const char* label;
};

constexpr EditLabel kEditLabels[] = {
    {"EditVd", "Label1"},   {"EditV2", "Label2"},   {"EditR", "Label3"},    {"EditVd1", "Label4"},
    {"EditV22", "Label5"},  {"EditRL", "Label6"},   {"EditVd2", "Label7"},  {"EditV32", "Label8"},
    {"EditRL3", "Label9"},  {"EditVd4", "Label10"}, {"EditV42", "Label11"}, {"EditRL4", "Label12"},
    {"EditVd5", "Label13"}, {"EditV52", "Label14"}, {"EditRL5", "Label15"},
};

constexpr int kClientWidth = 876;
constexpr int kClientHeight = 641;
constexpr int kFrameWidth = 884;  // outer size with the design system's frame
constexpr int kFrameHeight = 675;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusPanelWidth = 50;

QFont WindowFont() {
    QFont font;
    // "宋体" (SimSun) where it exists; on Linux the Song/Ming faces of the
    // arphic and WenQuanYi packages stand in for it.
    font.setFamilies({QString::fromUtf8("宋体"), "SimSun", "AR PL UMing CN", "AR PL UMing TW",
                      "WenQuanYi Zen Hei", "Noto Serif CJK SC", "Noto Sans CJK SC"});
    font.setPixelSize(12);
    return font;
}

}  // namespace

struct TFrmMain::PageWiring {
    TRectifierKind kind;
    EditMember drop;
    EditMember volt;
    EditMember res;
    ButtonMember button;
    MemoMember memo;
    LabelMember image;
    void (TFrmMain::*handler)(QObject*);
};

// ---- The window ------------------------------------------------------------

TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent), decimal_separator_(ReadLocaleDecimalSeparator()) {
    setObjectName("FrmMain");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setFont(WindowFont());
    setWindowIcon(ApplicationIcon());
    CreateControls();
    resize(kClientWidth, kClientHeight);

    // Centred on the virtual desktop, as computed for the design frame.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize desktop = screen->virtualSize();
        move(std::max(0, (desktop.width() - kFrameWidth) / 2),
             std::max(0, (desktop.height() - kFrameHeight) / 2));
    }
}

void TFrmMain::CreateControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(8, 8, 865, 577);
    for (const PageRow& page : kPages) {
        QWidget* sheet = new QWidget;
        sheet->setObjectName(page.name);
        PageControl1->addTab(sheet, QString::fromUtf8(page.caption));
        this->*page.sheet = sheet;
    }

    BitBtnClose = new TBitBtn(client);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setGeometry(400, 592, 75, 25);
    BitBtnClose->setText(QString::fromUtf8("关闭(&C)"));
    BitBtnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { GuardEvent([this] { close(); }); });

    for (const ControlRow& row : kControls) {
        QWidget* parent_widget =
            std::visit([this](auto member) -> QWidget* { return this->*member; }, row.parent);
        QWidget* control = std::visit(
            [&](auto member) -> QWidget* {
                using Control =
                    std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
                auto* created = new Control(parent_widget);
                this->*member = created;
                return created;
            },
            row.member);
        control->setObjectName(row.name);
        control->setGeometry(row.geometry.left, row.geometry.top, row.geometry.width,
                             row.geometry.height);
        const QString text = QString::fromUtf8(row.text ? row.text : "");
        if (auto* group = qobject_cast<QGroupBox*>(control)) {
            group->setTitle(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            button->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(text);
            label->setTextFormat(Qt::PlainText);
        }
    }
    for (const EditLabel& pair : kEditLabels) {
        auto* edit = findChild<TEdit*>(pair.edit);
        auto* label = findChild<QLabel*>(pair.label);
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
    }

    // Focus order: the page tabs, each page's controls, then the close button.
    QWidget* previous = PageControl1;
    for (const std::vector<const char*>& page : kTabOrder) {
        for (const char* name : page) {
            QWidget* next = findChild<QWidget*>(name);
            setTabOrder(previous, next);
            previous = next;
        }
    }
    setTabOrder(previous, BitBtnClose);

    for (int i = 0; i < static_cast<int>(std::size(kPages)); ++i) {
        const PageWiring& page = Wiring(i);
        // The circuit diagram; its background stays transparent on the page.
        QLabel* picture = this->*page.image;
        new DiagramPicture(picture, page.kind);
        picture->setAccessibleName(PageControl1->tabText(i));
        picture->setAccessibleDescription(QString::fromUtf8("电路图"));

        TBitBtn* button = this->*page.button;
        connect(button, &QPushButton::clicked, this, [this, button, handler = page.handler] {
            GuardEvent([this, button, handler] { (this->*handler)(button); });
        });
    }

    // The close accelerator alone closes where no text is typed (buttons, tabs);
    // edits and memos take the letter as text first.
    auto* close_key = new QShortcut(QKeySequence(Qt::Key_C), this);
    connect(close_key, &QShortcut::activated, this, [this] { GuardEvent([this] { close(); }); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);
    // The status bar keeps the system's font rather than the window's.
    const QFont system_font = QApplication::font(StatusBar1);
    QFont status_font(system_font.family());
    status_font.setPointSizeF(system_font.pointSizeF());
    StatusBar1->setFont(status_font);
    auto* ready = new QLabel(QString::fromUtf8("就绪"), StatusBar1);
    ready->setObjectName("StatusPanel0");
    ready->setFixedWidth(kStatusPanelWidth);
    auto* notice = new QLabel(
        QString::fromUtf8("输入二极管压降、变压器次边电压和负载电阻，按“计算”。"), StatusBar1);
    notice->setObjectName("StatusPanel1");
    StatusBar1->addWidget(ready);
    StatusBar1->addWidget(notice, 1);
    setStatusBar(StatusBar1);

    PageControl1->setCurrentIndex(0);
    PageControl1->setFocus(Qt::OtherFocusReason);
}

void TFrmMain::ComputeReport(const PageWiring& page) {
    const std::string drop = (this->*page.drop)->text().toStdString();
    const std::string volt = (this->*page.volt)->text().toStdString();
    const std::string res = (this->*page.res)->text().toStdString();
    const TRectifierReport report =
        BuildRectifierReport(page.kind, drop, volt, res, decimal_separator_);
    QString text;
    for (const std::string& line : report) {
        text += QString::fromStdString(line);
        text += QLatin1Char('\n');
    }
    (this->*page.memo)->setPlainText(text);
}

void TFrmMain::BitBtnCalcClick(QObject*) {
    ComputeReport(Wiring(0));
}
void TFrmMain::BitBtnCalc1Click(QObject*) {
    ComputeReport(Wiring(1));
}
void TFrmMain::BitBtnCalc3Click(QObject*) {
    ComputeReport(Wiring(2));
}
void TFrmMain::BitBtnCalc2Click(QObject*) {
    ComputeReport(Wiring(3));
}
void TFrmMain::BitBtnCalc4Click(QObject*) {
    ComputeReport(Wiring(4));
}

void TFrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        decimal_separator_ = ReadLocaleDecimalSeparator();
    }
    QMainWindow::changeEvent(event);
}

const TFrmMain::PageWiring& TFrmMain::Wiring(int page) {
    static const PageWiring wirings[] = {
        {TRectifierKind::rkSinglePhaseHalfWave, &TFrmMain::EditVd, &TFrmMain::EditV2,
         &TFrmMain::EditR, &TFrmMain::BitBtnCalc, &TFrmMain::Memo, &TFrmMain::Image1,
         &TFrmMain::BitBtnCalcClick},
        {TRectifierKind::rkSinglePhaseFullWave, &TFrmMain::EditVd1, &TFrmMain::EditV22,
         &TFrmMain::EditRL, &TFrmMain::BitBtnCalc1, &TFrmMain::Memo1, &TFrmMain::Image2,
         &TFrmMain::BitBtnCalc1Click},
        {TRectifierKind::rkSinglePhaseBridge, &TFrmMain::EditVd2, &TFrmMain::EditV32,
         &TFrmMain::EditRL3, &TFrmMain::BitBtnCalc3, &TFrmMain::Memo3, &TFrmMain::Image3,
         &TFrmMain::BitBtnCalc3Click},
        {TRectifierKind::rkThreePhaseHalfWave, &TFrmMain::EditVd4, &TFrmMain::EditV42,
         &TFrmMain::EditRL4, &TFrmMain::BitBtnCalc2, &TFrmMain::Memo2, &TFrmMain::Image5,
         &TFrmMain::BitBtnCalc2Click},
        {TRectifierKind::rkThreePhaseBridge, &TFrmMain::EditVd5, &TFrmMain::EditV52,
         &TFrmMain::EditRL5, &TFrmMain::BitBtnCalc4, &TFrmMain::Memo4, &TFrmMain::Image4,
         &TFrmMain::BitBtnCalc4Click},
    };
    return wirings[page];
}

}  // namespace korvan
