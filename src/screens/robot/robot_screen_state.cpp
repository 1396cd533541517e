/*
 * Gathers the answers of one round and, with the last one, waits out the pause, filters the
 * channel list and publishes the picks. answer() starts answerAsync() detached, and that coroutine
 * drives the rest through m_thinking and m_hasResult. restart() raises m_restarts, which makes a
 * run still under way stale.
 */
#include "screens/robot/robot_screen_state.h"

#include "providers/app_provider.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QCoroTimer>

RobotScreenState::RobotScreenState(QObject *parent)
    : RobotScreenState(&AppState::instance(), {}, parent)
{}

RobotScreenState::RobotScreenState(AppState *state, Runner runner, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_runner(std::move(runner))
    , m_picks(new ChannelListModel(this))
{
    // An empty runner selects the real one; a runner handed in also skips the folding.
    if (!m_runner) {
        m_runner = [](ChannelList channels, robot::Answers answers) {
            return robot::runAsync(std::move(channels), std::move(answers));
        };
        // The catalogue is folded while the questions are answered: the run after the pause
        // then only filters.
        if (m_state && m_state->channelsProvider()->data())
            runDetached(robot::prepareAsync(m_state->channelsProvider()->data()), lcState(), "folding the catalogue");
    }
}

QVariantList RobotScreenState::answers() const
{
    QVariantList out;
    for (const Answer &a : m_answers) {
        out.append(QVariantMap{
            {QStringLiteral("key"), a.key},
            {QStringLiteral("value"), a.value},
            {QStringLiteral("option"), a.option},
        });
    }
    return out;
}

void RobotScreenState::answer(const QString &key, const QString &value, int option)
{
    runDetached(answerAsync(key, value, option), lcState(), "running the content robot");
}

QCoro::Task<void> RobotScreenState::answerAsync(QString key, QString value, int option)
{
    // A full round takes no more answers until restart() empties the list, so a round starts at
    // most one run.
    if (m_answers.size() >= kQuestions || m_thinking)
        co_return;
    m_answers.append({key, value, option});
    emit answersChanged();
    if (m_answers.size() < kQuestions)
        co_return;

    QPointer<RobotScreenState> self(this);
    // Compared again after each wait: a run begun in round 0 finds 1 after a restart and leaves
    // the new round's flags alone.
    const int round = m_restarts;
    m_thinking = true;
    emit stateChanged();
    const ChannelList channels = m_state ? m_state->channelsProvider()->data() : ChannelList();
    robot::Answers asked;
    for (const Answer &a : m_answers)
        asked.insert(a.key, a.value);

    auto pause = QCoro::sleepFor(kThinking);
    co_await std::move(pause);
    if (!self || round != m_restarts)
        co_return;
    robot::Result result;
    // Without a channel list the default result goes through the same steps, so the thinking state
    // still ends.
    if (channels) {
        auto running = m_runner(channels, asked);
        result = co_await std::move(running);
        if (!self || round != m_restarts)
            co_return;
    }
    m_picks->reset(result.items);
    m_relaxed = result.relaxed;
    m_hasResult = true;
    m_thinking = false;
    emit stateChanged();
    emit resultShown(!result.items.isEmpty());
}

void RobotScreenState::restart()
{
    m_answers.clear();
    m_picks->clear();
    m_hasResult = false;
    m_relaxed = false;
    m_thinking = false;
    // Raised before the signals, since QML rereads restarts on answersChanged.
    ++m_restarts;
    emit answersChanged();
    emit stateChanged();
}
