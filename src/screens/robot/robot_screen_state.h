#pragma once

#include "providers/channel_list_model.h"
#include "services/content_robot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class AppState;

// The dialogue of the content robot: the answers given so far, the short "thinking" pause after
// the last one, and the picks. A run that ends after the screen has gone is dropped.
class RobotScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY answersChanged FINAL)
    Q_PROPERTY(QVariantList answers READ answers NOTIFY answersChanged FINAL)
    Q_PROPERTY(bool thinking READ thinking NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool relaxed READ relaxed NOTIFY stateChanged FINAL)
    Q_PROPERTY(int restarts READ restarts NOTIFY answersChanged FINAL)
    Q_PROPERTY(ChannelListModel *picks READ picks CONSTANT FINAL)

public:
    static constexpr int kQuestions = 5;
    static constexpr std::chrono::milliseconds kThinking{700};

    // Runs the filter over a catalogue; the app runs it off the UI thread.
    using Runner = std::function<QCoro::Task<robot::Result>(ChannelList, robot::Answers)>;

    explicit RobotScreenState(QObject *parent = nullptr);
    RobotScreenState(AppState *state, Runner runner, QObject *parent = nullptr);

    [[nodiscard]] int step() const { return static_cast<int>(m_answers.size()); }
    // {key, value, option} of every answer, in the order given.
    [[nodiscard]] QVariantList answers() const;
    [[nodiscard]] bool thinking() const { return m_thinking; }
    [[nodiscard]] bool hasResult() const { return m_hasResult; }
    [[nodiscard]] bool relaxed() const { return m_relaxed; }
    [[nodiscard]] int restarts() const { return m_restarts; }
    [[nodiscard]] ChannelListModel *picks() const { return m_picks; }

    // Stores the answer to the next question (`option` is the chip's position, for showing it);
    // the fifth answer starts the run after the pause.
    Q_INVOKABLE void answer(const QString &key, const QString &value, int option);
    QCoro::Task<void> answerAsync(QString key, QString value, int option);
    Q_INVOKABLE void restart();

signals:
    void answersChanged();
    void stateChanged();
    // A run ended and its result is shown.
    void resultShown(bool hasPicks);

private:
    struct Answer
    {
        QString key;
        QString value;
        int option = 0;
    };

    QPointer<AppState> m_state;
    Runner m_runner;
    QList<Answer> m_answers;
    ChannelListModel *m_picks;
    bool m_thinking = false;
    bool m_hasResult = false;
    bool m_relaxed = false;
    int m_restarts = 0;
};
