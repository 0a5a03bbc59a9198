#include "application.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

#include "numeric_text.h"

namespace korvan {

namespace {

// Qt's styles build a new QIcon at every request for a standard icon, and
// each new icon leaves its rendered pixmaps in the process-wide pixmap cache
// under keys of its own that are never asked for again. Every error box asks
// for two (the stop icon and its OK button's icon), so a long session of
// error boxes kept about 2 KiB per box until the cache reached its limit.
// This style hands out one icon per kind for the whole run, so the cached
// pixmaps are found again and nothing accumulates. Everything else is the
// style the application would have used anyway.
class SharedStandardIconStyle : public QProxyStyle {
  public:
    explicit SharedStandardIconStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option != nullptr) {  // an option may ask for a look of its own
            return QProxyStyle::standardIcon(which, option, widget);
        }
        auto found = icons_.constFind(which);
        if (found == icons_.constEnd()) {
            found = icons_.insert(which, QProxyStyle::standardIcon(which, nullptr, widget));
        }
        return *found;
    }

  private:
    mutable QHash<int, QIcon> icons_;
};

}  // namespace

void UseSharedStandardIcons() {
    if (dynamic_cast<SharedStandardIconStyle*>(QApplication::style()) != nullptr) {
        return;
    }
    // The application owns the new style; the proxy owns its base.
    QApplication::setStyle(
        new SharedStandardIconStyle(QStyleFactory::create(QApplication::style()->name())));
}

std::string WithFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

void ShowErrorBox(const Exception& error) {
    QPointer<QWidget> owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle),
                    QString::fromUtf8(WithFullStop(error.Message())), QMessageBox::Ok, owner);
    // The message may quote whatever the user typed: never read it as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Give the keyboard back to the window and the control that had it.
    if (owner) {
        owner->activateWindow();
    }
}

void HandleEventError(const Exception& error) {
    ShowErrorBox(error);
}

void GuardEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Exception& error) {
        HandleEventError(error);
    } catch (const std::exception& error) {
        HandleEventError(Exception(error.what()));
    } catch (...) {
        HandleEventError(Exception(""));
    }
}

int RunApplication(int& argc, char** argv,
                   const std::function<std::unique_ptr<QWidget>()>& create_window) {
    QApplication application(argc, argv);
    try {
        QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
        QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
        UseSharedStandardIcons();
        const std::unique_ptr<QWidget> main_window = create_window();
        main_window->show();
        main_window->activateWindow();
        QApplication::exec();
    } catch (const Exception& error) {
        ShowErrorBox(error);
    } catch (...) {
        ShowErrorBox(Exception(""));
    }
    return 0;
}

}  // namespace korvan
