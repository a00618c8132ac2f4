#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace VardelTest {

// Answers every message box shown while the object lives by clicking the button whose text,
// accelerator aside, is `answer` ("Sí", "No", "Cancelar"), and keeps the questions asked. A box
// without that button is rejected, so that a test never waits on a window nobody closes.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(const QString &answer)
        : m_answer(answer)
    {
        // A zero interval: the timer runs on every turn of whatever loop a modal box spins.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answerShownBox(); });
        m_timer.start();
    }

    QStringList asked() const { return m_asked; }
    // The buttons of each box asked, accelerators aside, in the order the style lays them out.
    QList<QStringList> offered() const { return m_offered; }

private:
    void answerShownBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_asked.append(box->text());
        const auto buttons = box->buttons();
        QStringList texts;
        for (QAbstractButton *button : buttons)
            texts.append(button->text().remove(u'&'));
        m_offered.append(texts);
        for (QAbstractButton *button : buttons) {
            if (button->text().remove(u'&') == m_answer) {
                button->click();
                return;
            }
        }
        box->reject();
    }

    QString m_answer;
    QTimer m_timer;
    QStringList m_asked;
    QList<QStringList> m_offered;
};

} // namespace VardelTest
