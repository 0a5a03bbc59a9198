// The main window: five circuit pages, a close button and a status bar.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <array>

#include "rectifier.h"

namespace korvan {

namespace pages {
struct Page;
}

// A single-line input: no length limit, and its whole text selected whenever
// it gets the focus other than by a mouse click.
class TEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TEdit(QWidget* parent);

  protected:
    void focusInEvent(QFocusEvent* event) override;
};

// A push button that Enter presses while it has the focus, as Space does.
class TBitBtn : public QPushButton {
    Q_OBJECT
  public:
    explicit TBitBtn(QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The report area: multi-line, word-wrapped, vertical scroll bar only; Tab
// moves the focus on.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent);
};

class TFrmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFrmMain(QWidget* parent = nullptr);

    // The controls, owned by the window through Qt's parent chain; the page
    // description (pages/) says where each page's controls stand and what
    // they show. Pages 3 to 5 carry crossed names (BitBtnCalc3 on page 3,
    // Image5 on page 4, ...).
    QTabWidget* PageControl1;
    TBitBtn* BitBtnClose;
    QWidget* TabSheet1;
    QLabel* Image1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    TEdit* EditVd;
    QLabel* Label2;
    TEdit* EditV2;
    QLabel* Label3;
    TEdit* EditR;
    QGroupBox* GroupBox2;
    TMemo* Memo;
    TBitBtn* BitBtnCalc;
    QStatusBar* StatusBar1;
    QWidget* TabSheet2;
    QLabel* Image2;
    QGroupBox* GroupBox3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    TEdit* EditVd1;
    TEdit* EditV22;
    TEdit* EditRL;
    TMemo* Memo1;
    TBitBtn* BitBtnCalc1;
    QWidget* TabSheet3;
    QLabel* Image3;
    QGroupBox* GroupBox4;
    QLabel* Label7;
    TEdit* EditVd2;
    QLabel* Label8;
    QLabel* Label9;
    TEdit* EditV32;
    TEdit* EditRL3;
    TBitBtn* BitBtnCalc3;
    TMemo* Memo3;
    QWidget* TabSheet4;
    QWidget* TabSheet5;
    QLabel* Image4;
    QLabel* Image5;
    QGroupBox* GroupBox5;
    TMemo* Memo2;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    TEdit* EditVd4;
    TEdit* EditV42;
    TEdit* EditRL4;
    TBitBtn* BitBtnCalc2;
    QGroupBox* GroupBox6;
    TMemo* Memo4;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label15;
    TEdit* EditRL5;
    TEdit* EditV52;
    TEdit* EditVd5;
    TBitBtn* BitBtnCalc4;

    // Compute handlers, one per page, named by the page description; Sender
    // is the pressed button.
    void BitBtnCalcClick(QObject* Sender);
    void BitBtnCalc1Click(QObject* Sender);
    void BitBtnCalc3Click(QObject* Sender);
    void BitBtnCalc2Click(QObject* Sender);
    void BitBtnCalc4Click(QObject* Sender);

    // The decimal separator the compute buttons read and print with, and the
    // default texts are shown with: the user's regional settings', read when
    // the window is made and again when they change. Setting another one
    // rewrites each edit that still shows its default text with the new
    // separator ("0.7" becomes "0,7"); any other text stays as it is.
    char DecimalSeparator() const { return decimal_separator_; }
    void SetDecimalSeparator(char separator);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    using Handler = void (TFrmMain::*)(QObject*);

    // What a press reads and writes on one page.
    struct PageControls {
        const pages::Page* description = nullptr;
        Handler handler = nullptr;
        std::array<TEdit*, 3> edits{};  // in reading order
        TMemo* memo = nullptr;
    };

    void CreateControls();
    void CreatePageControls(const pages::Page& page, PageControls& controls);
    void ComputeReport(Handler handler);

    char decimal_separator_;
    std::array<PageControls, kRectifierKindCount> pages_{};
};

}  // namespace korvan
