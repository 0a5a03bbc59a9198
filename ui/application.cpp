#include "application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "numeric_text.h"

namespace korvan {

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
        SetDecimalSeparator(ReadLocaleDecimalSeparator());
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
