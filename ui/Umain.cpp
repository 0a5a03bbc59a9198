/*
 * Builds the main window from the page description and runs its calculations. Tables of member
 * pointers tie the names in the description to the window's fields and handlers, and
 * static_asserts check them at compile time. CreateControls makes the sheets first, then
 * CreatePageControls fills each one and records its edits, memo and handler in pages_. A click on
 * a compute button goes through its handler to ComputeReport, which finds the page by that handler
 * and writes the report into its memo. decimal_separator_ is shared by the default texts and the
 * calculation and follows the locale.
 */
#include "Umain.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <limits>
#include <string_view>
#include <variant>

#include "application.h"
#include "images/application_icon.h"
#include "images/circuit_diagrams.h"
#include "numeric_text.h"
#include "page_description.h"

namespace korvan {

// ---- Control kinds ---------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());  // Qt's default stops at 32767
}

// Focus that arrives by Tab or by a label's shortcut selects the text, so typing replaces it.
// After a mouse click the cursor stays where the user put it.
void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason) {
        selectAll();
    }
}

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
}

// With auto-default off, QPushButton does not react to Return by itself, so the click is made
// here. The key is then used up; keys with modifiers and all others go to the base class.
void TBitBtn::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Lines wrap at the memo's width, which is why the horizontal scroll bar can be switched off.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of acting inside the memo, which keeps the focus
    // order of CreateControls working.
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
    // The picture is also the QObject parent, so it deletes this object with itself and picture_
    // stays valid for as long as this object lives.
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
            // Setting a pixmap causes another paint, but Redraw then finds the ratio unchanged and
            // returns, so this does not repeat itself.
            case QEvent::Paint:  // catches a ratio change that came without an event
                GuardEvent([this] { Redraw(); });
                break;
            default:
                break;
        }
        // The event is only observed; the label still handles it.
        return false;
    }

  private:
    void Redraw() {
        const qreal ratio = picture_->devicePixelRatioF();
        const QPixmap current = picture_->pixmap();
        // The pixmap is missing only before the first drawing. Afterwards the ratio stored in it
        // shows whether it is out of date: going from 1 to 1.5 draws once, and later events return
        // here. This needs RenderDiagram to give its image the ratio it was asked for.
        if (!current.isNull() && current.devicePixelRatio() == ratio) {
            return;
        }
        picture_->setPixmap(QPixmap::fromImage(RenderDiagram(DiagramFor(kind_), ratio)));
    }

    QLabel* picture_;
    TRectifierKind kind_;
};

}  // namespace

// ---- The window's members for the page description --------------------------

namespace {

using SheetMember = QWidget* TFrmMain::*;
using GroupMember = QGroupBox* TFrmMain::*;
using LabelMember = QLabel* TFrmMain::*;
using EditMember = TEdit* TFrmMain::*;
using ButtonMember = TBitBtn* TFrmMain::*;
using MemoMember = TMemo* TFrmMain::*;
using Member =
    std::variant<SheetMember, GroupMember, LabelMember, EditMember, ButtonMember, MemoMember>;

// The member that holds the sheet or control of that name; the member's type
// is the Qt class the window makes for it.
struct MemberRow {
    // Each alternative is a different pointer type, so the variant records which class of control
    // the window expects under this name.
    Member member;
    std::string_view name;
};

// Makes the pointer and the text from the same identifier, so a renamed member cannot keep its old
// name in the table.
#define KORVAN_MEMBER(member)      \
    MemberRow {                    \
        &TFrmMain::member, #member \
    }

// One block for each page. The numbers in the names do not follow the pages: the block of
// TabSheet4 has Image5 and BitBtnCalc2, that of TabSheet5 has Image4 and BitBtnCalc4. Rows are
// found by name, so their order does not matter, but a row without a described control stops the
// build.
constexpr MemberRow kMembers[] = {
    KORVAN_MEMBER(TabSheet1),   KORVAN_MEMBER(Image1),    KORVAN_MEMBER(GroupBox1),
    KORVAN_MEMBER(Label1),      KORVAN_MEMBER(Label2),    KORVAN_MEMBER(Label3),
    KORVAN_MEMBER(EditVd),      KORVAN_MEMBER(EditV2),    KORVAN_MEMBER(EditR),
    KORVAN_MEMBER(BitBtnCalc),  KORVAN_MEMBER(GroupBox2), KORVAN_MEMBER(Memo),

    KORVAN_MEMBER(TabSheet2),   KORVAN_MEMBER(Image2),    KORVAN_MEMBER(GroupBox3),
    KORVAN_MEMBER(Label4),      KORVAN_MEMBER(Label5),    KORVAN_MEMBER(Label6),
    KORVAN_MEMBER(EditVd1),     KORVAN_MEMBER(EditV22),   KORVAN_MEMBER(EditRL),
    KORVAN_MEMBER(BitBtnCalc1), KORVAN_MEMBER(Memo1),

    KORVAN_MEMBER(TabSheet3),   KORVAN_MEMBER(Image3),    KORVAN_MEMBER(GroupBox4),
    KORVAN_MEMBER(Label7),      KORVAN_MEMBER(Label8),    KORVAN_MEMBER(Label9),
    KORVAN_MEMBER(EditVd2),     KORVAN_MEMBER(EditV32),   KORVAN_MEMBER(EditRL3),
    KORVAN_MEMBER(BitBtnCalc3), KORVAN_MEMBER(Memo3),

    KORVAN_MEMBER(TabSheet4),   KORVAN_MEMBER(Image5),    KORVAN_MEMBER(GroupBox5),
    KORVAN_MEMBER(Label10),     KORVAN_MEMBER(Label11),   KORVAN_MEMBER(Label12),
    KORVAN_MEMBER(EditVd4),     KORVAN_MEMBER(EditV42),   KORVAN_MEMBER(EditRL4),
    KORVAN_MEMBER(BitBtnCalc2), KORVAN_MEMBER(Memo2),

    KORVAN_MEMBER(TabSheet5),   KORVAN_MEMBER(Image4),    KORVAN_MEMBER(GroupBox6),
    KORVAN_MEMBER(Label13),     KORVAN_MEMBER(Label14),   KORVAN_MEMBER(Label15),
    KORVAN_MEMBER(EditVd5),     KORVAN_MEMBER(EditV52),   KORVAN_MEMBER(EditRL5),
    KORVAN_MEMBER(BitBtnCalc4), KORVAN_MEMBER(Memo4),
};

#undef KORVAN_MEMBER

struct HandlerRow {
    void (TFrmMain::*handler)(QObject*);
    std::string_view name;
};

// As with KORVAN_MEMBER, one identifier gives both the pointer and the name.
#define KORVAN_HANDLER(handler)      \
    HandlerRow {                     \
        &TFrmMain::handler, #handler \
    }

constexpr HandlerRow kHandlers[] = {
    KORVAN_HANDLER(BitBtnCalcClick),  KORVAN_HANDLER(BitBtnCalc1Click),
    KORVAN_HANDLER(BitBtnCalc3Click), KORVAN_HANDLER(BitBtnCalc2Click),
    KORVAN_HANDLER(BitBtnCalc4Click),
};

#undef KORVAN_HANDLER

// Returns a pointer into kMembers, or null for an unknown name. It is constexpr so that the
// compile-time check and the running window use the same lookup.
constexpr const Member* FindMember(std::string_view name) {
    for (const MemberRow& row : kMembers) {
        if (row.name == name) {
            return &row.member;
        }
    }
    return nullptr;
}

// Pictures are shown in a QLabel too, so they share the label's member type. A name that was not
// found fits nothing.
constexpr bool Fits(const Member* member, pages::ControlKind kind) {
    if (member == nullptr) {
        return false;
    }
    switch (kind) {
        case pages::ControlKind::kPicture:
        case pages::ControlKind::kLabel:
            return std::holds_alternative<LabelMember>(*member);
        case pages::ControlKind::kGroupBox:
            return std::holds_alternative<GroupMember>(*member);
        case pages::ControlKind::kEdit:
            return std::holds_alternative<EditMember>(*member);
        case pages::ControlKind::kButton:
            return std::holds_alternative<ButtonMember>(*member);
        case pages::ControlKind::kMemo:
            return std::holds_alternative<MemoMember>(*member);
    }
    return false;
}

// Every sheet and control of the description has its member, of a type that
// fits, and every member stands for one of them.
constexpr bool MembersMatchTheDescription() {
    bool match = true;
    std::size_t described = 0;
    for (const pages::Page& page : pages::kPages) {
        // Sheets are looked up separately, because ForEachControl is used here only for the
        // controls on them.
        const Member* sheet = FindMember(page.sheet);
        match = match && sheet != nullptr && std::holds_alternative<SheetMember>(*sheet);
        ++described;
        pages::ForEachControl(
            page, [&](pages::ControlKind kind, const pages::Control& control, std::string_view) {
                // Goes on counting after a mismatch, so that described covers the whole
                // description.
                match = match && Fits(FindMember(control.name), kind);
                ++described;
            });
    }
    // The lookups prove that every described name has a member; the equal count proves that no
    // member is left over, as long as the description repeats no name. The table now has 12 rows
    // for the first page and 11 for each of the other four, 56 in all.
    return match && described == std::size(kMembers);
}
static_assert(MembersMatchTheDescription(), "one window member per described control");

// A function that takes a name and returns a pointer to a TFrmMain member function taking a
// QObject*, or null if the name is unknown.
constexpr void (TFrmMain::*FindHandler(std::string_view name))(QObject*) {
    for (const HandlerRow& row : kHandlers) {
        if (row.name == name) {
            return row.handler;
        }
    }
    return nullptr;
}

constexpr bool HandlersMatchTheDescription() {
    for (const pages::Page& page : pages::kPages) {
        if (FindHandler(page.handler) == nullptr) {
            return false;
        }
    }
    // Equal sizes rule out a handler that no page uses, provided that each page names a different
    // one.
    return std::size(kHandlers) == pages::kPages.size();
}
static_assert(HandlersMatchTheDescription(), "one compute handler per page, as described");

// The window's member that holds the sheet or control of that name.
template <class Pointer>
Pointer& MemberNamed(TFrmMain* window, std::string_view name) {
    // Returns a reference, so callers can both read the member and assign to it. The name must
    // come from the description, where the static_assert rules out a null lookup, and Pointer must
    // be the member's declared type, for example QWidget* for a sheet; std::get throws for any
    // other.
    return window->*std::get<Pointer TFrmMain::*>(*FindMember(name));
}

// Passes the length along, so the view need not end in a null character.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window is resized to the client size; the frame size, 8 wider and 34 higher, is used only
// for centring.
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
    // Set in pixels, like the fixed geometry of the controls, so the text keeps its proportion to
    // them whatever the screen's point size.
    font.setPixelSize(12);
    return font;
}

}  // namespace

// ---- The window ------------------------------------------------------------

TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent), decimal_separator_(ReadLocaleDecimalSeparator()) {
    setObjectName("FrmMain");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setFont(WindowFont());
    setWindowIcon(ApplicationIcon());
    // Needs decimal_separator_, which the initializer list has already set, because the edits are
    // filled with default texts.
    CreateControls();
    resize(kClientWidth, kClientHeight);

    // Centred on the virtual desktop, as computed for the design frame.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize desktop = screen->virtualSize();
        // On a desktop of 1920 by 1080 this gives 518 and 202. On one smaller than the frame the
        // difference is negative, and the maximum keeps the top left corner on screen.
        move(std::max(0, (desktop.width() - kFrameWidth) / 2),
             std::max(0, (desktop.height() - kFrameHeight) / 2));
    }
}

// The order of steps matters: the sheets must exist before their controls are made, and all
// controls must exist before the focus order can look them up by name.
void TFrmMain::CreateControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(8, 8, 865, 577);
    for (std::size_t i = 0; i < pages::kPages.size(); ++i) {
        const pages::Page& page = pages::kPages[i];
        // Made without a parent; addTab hands it over to the tab widget.
        auto* sheet = new QWidget;
        sheet->setObjectName(Utf8(page.sheet));
        PageControl1->addTab(sheet, Utf8(page.caption));
        // CreatePageControls reads this member back as the parent of the page's outermost
        // controls.
        MemberNamed<QWidget*>(this, page.sheet) = sheet;
    }

    BitBtnClose = new TBitBtn(client);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setGeometry(400, 592, 75, 25);
    BitBtnClose->setText(QString::fromUtf8("关闭(&C)"));
    BitBtnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { GuardEvent([this] { close(); }); });

    for (std::size_t i = 0; i < pages::kPages.size(); ++i) {
        // pages_ has the same order as kPages, so entry i belongs to tab i.
        CreatePageControls(pages::kPages[i], pages_[i]);
    }

    // Focus order: the page tabs, each page's controls, then the close button.
    QWidget* previous = PageControl1;
    for (const pages::Page& page : pages::kPages) {
        for (std::string_view name : page.tab_order) {
            // Finds the control by the object name that CreatePageControls gave it, so each name
            // in tab_order must be that of a control already made.
            QWidget* next = findChild<QWidget*>(Utf8(name));
            // Each call links one pair, so the chain runs on from the last control of one page to
            // the first of the next.
            setTabOrder(previous, next);
            previous = next;
        }
    }
    setTabOrder(previous, BitBtnClose);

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
    // The stretch factor lets the notice take the width that the fixed first panel leaves.
    StatusBar1->addWidget(notice, 1);
    setStatusBar(StatusBar1);

    PageControl1->setCurrentIndex(0);
    PageControl1->setFocus(Qt::OtherFocusReason);
}

// Makes the page's controls in the order of the description, then collects those that the
// calculation needs in controls. The sheet must already be in its member.
void TFrmMain::CreatePageControls(const pages::Page& page, PageControls& controls) {
    // Parents by name, starting with the sheet. Group boxes are added as they are made, so the
    // description must list a box before the controls inside it; otherwise the lookup gives null
    // and the control gets no parent.
    QHash<QString, QWidget*> parents = {
        {Utf8(page.sheet), MemberNamed<QWidget*>(this, page.sheet)}};
    pages::ForEachControl(page, [&](pages::ControlKind kind, const pages::Control& row,
                                    std::string_view parent_name) {
        QWidget* parent = parents.value(Utf8(parent_name));
        // The class to create comes from the type of the member: a TEdit* member makes a TEdit.
        // The new control is stored in that member and returned as a QWidget for the steps common
        // to all kinds.
        QWidget* control = std::visit(
            [&](auto member) -> QWidget* {
                using Control =
                    std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
                auto* created = new Control(parent);
                this->*member = created;
                return created;
            },
            *FindMember(row.name));
        control->setObjectName(Utf8(row.name));
        control->setGeometry(row.geometry.left, row.geometry.top, row.geometry.width,
                             row.geometry.height);
        switch (kind) {
            case pages::ControlKind::kPicture: {
                // The circuit diagram; its background stays transparent on the page.
                auto* picture = static_cast<QLabel*>(control);
                // No pointer is kept, because the picture owns the object.
                new DiagramPicture(picture, page.kind);
                picture->setAccessibleName(Utf8(page.caption));
                picture->setAccessibleDescription(Utf8(pages::kPictureDescription));
                break;
            }
            case pages::ControlKind::kGroupBox:
                static_cast<QGroupBox*>(control)->setTitle(Utf8(row.text));
                parents.insert(Utf8(row.name), control);
                break;
            case pages::ControlKind::kLabel: {
                auto* label = static_cast<QLabel*>(control);
                label->setText(Utf8(row.text));
                // Keeps Qt from reading a caption as rich text.
                label->setTextFormat(Qt::PlainText);
                break;
            }
            case pages::ControlKind::kEdit:
                // SetDecimalSeparator later builds the same text again to tell whether the user
                // has changed the edit.
                static_cast<TEdit*>(control)->setText(
                    Utf8(pages::DefaultText(row.text, decimal_separator_)));
                break;
            case pages::ControlKind::kButton:
                static_cast<TBitBtn*>(control)->setText(Utf8(row.text));
                break;
            case pages::ControlKind::kMemo:
                break;
        }
    });

    // A description that is not null marks the page as made; SetDecimalSeparator tests for it.
    controls.description = &page;
    controls.handler = FindHandler(page.handler);
    // The edits keep the order of the fields, and ComputeReport reads them as drop, voltage and
    // resistance at indexes 0 to 2.
    for (std::size_t i = 0; i < page.fields.size(); ++i) {
        // Each edit's accessible name is the caption of the label beside it.
        const pages::Field& field = page.fields[i];
        TEdit* edit = MemberNamed<TEdit*>(this, field.edit.name);
        QLabel* label = MemberNamed<QLabel*>(this, field.label.name);
        // A shortcut letter in the label's caption now moves the focus to the edit.
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
        controls.edits[i] = edit;
    }
    controls.memo = MemberNamed<TMemo*>(this, page.memo.name);

    TBitBtn* button = MemberNamed<TBitBtn*>(this, page.button.name);
    // The handler is captured by value, so the connection does not depend on controls afterwards.
    // The button is passed on as the sender.
    connect(button, &QPushButton::clicked, this, [this, button, handler = controls.handler] {
        GuardEvent([this, button, handler] { (this->*handler)(button); });
    });
}

// A compute handler reports on the page that the description gives it to.
void TFrmMain::ComputeReport(Handler handler) {
    // The handler serves as the key of the page, so it must be one that CreatePageControls has
    // recorded; the result is used without a test for the end.
    const auto page = std::find_if(pages_.begin(), pages_.end(), [handler](const PageControls& p) {
        return p.handler == handler;
    });
    const std::string drop = page->edits[0]->text().toStdString();
    const std::string volt = page->edits[1]->text().toStdString();
    const std::string res = page->edits[2]->text().toStdString();
    // If the calculation throws, the function ends before the memo is touched, and the previous
    // report stays visible.
    const TRectifierReport report =
        BuildRectifierReport(page->description->kind, drop, volt, res, decimal_separator_);
    QString text;
    for (const std::string& line : report) {
        text += QString::fromStdString(line);
        text += QLatin1Char('\n');
    }
    page->memo->setPlainText(text);
}

// Each handler passes its own address, and the description decides which page that means. The
// number in its name is no page number.
void TFrmMain::BitBtnCalcClick(QObject*) {
    ComputeReport(&TFrmMain::BitBtnCalcClick);
}
void TFrmMain::BitBtnCalc1Click(QObject*) {
    ComputeReport(&TFrmMain::BitBtnCalc1Click);
}
void TFrmMain::BitBtnCalc3Click(QObject*) {
    ComputeReport(&TFrmMain::BitBtnCalc3Click);
}
void TFrmMain::BitBtnCalc2Click(QObject*) {
    ComputeReport(&TFrmMain::BitBtnCalc2Click);
}
void TFrmMain::BitBtnCalc4Click(QObject*) {
    ComputeReport(&TFrmMain::BitBtnCalc4Click);
}

// Rewrites only the edits that still show their default text. If a default reads 0.7, it becomes
// 0,7 when the separator changes to ',', while a typed 1.2 stays as it is. Reports already in the
// memos are left alone.
void TFrmMain::SetDecimalSeparator(char separator) {
    if (separator == decimal_separator_) {
        return;
    }
    for (const PageControls& page : pages_) {
        if (page.description == nullptr) {
            // The separator may change before CreatePageControls has reached this page; its edits
            // are still null then and will be filled with the new separator.
            continue;  // not made yet
        }
        for (std::size_t i = 0; i < page.edits.size(); ++i) {
            const std::string_view text = page.description->fields[i].edit.text;
            // Compares with the default written with the old separator, which is why
            // decimal_separator_ is updated only after the loop.
            if (page.edits[i]->text() == Utf8(pages::DefaultText(text, decimal_separator_))) {
                page.edits[i]->setText(Utf8(pages::DefaultText(text, separator)));
            }
        }
    }
    decimal_separator_ = separator;
}

// Takes over the new locale's separator while the window is open, then lets the base class handle
// the event as usual.
void TFrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        SetDecimalSeparator(ReadLocaleDecimalSeparator());
    }
    QMainWindow::changeEvent(event);
}

}  // namespace korvan
