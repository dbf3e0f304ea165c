/*
 * Hands out queued answers in the user's place and records what was asked. The answers are
 * appended one by one through chainable calls, and `next` takes them from the front, so they are
 * used in the order they were written. Live scripts form a stack through `m_previous`, so they
 * must end in the reverse order of their creation.
 */
#include "messagescript.h"

namespace {

MessageScript *g_current = nullptr;

} // namespace

MessageScript::MessageScript()
    : m_previous(g_current)
{
    g_current = this;
}

MessageScript::~MessageScript()
{
    g_current = m_previous;
}

MessageScript *MessageScript::current()
{
    return g_current;
}

MessageScript &MessageScript::add(Answer answer)
{
    m_answers.append(std::move(answer));
    return *this;
}

MessageScript &MessageScript::press(QMessageBox::StandardButton button)
{
    Answer answer;
    answer.kind = Answer::Button;
    answer.button = button;
    return add(std::move(answer));
}

MessageScript &MessageScript::escape()
{
    return add(Answer());
}

MessageScript &MessageScript::choose(const QString &name, const QString &filter)
{
    Answer answer;
    answer.kind = Answer::Names;
    answer.names = QStringList{name};
    answer.filter = filter;
    return add(std::move(answer));
}

MessageScript &MessageScript::chooseFiles(const QStringList &names)
{
    Answer answer;
    answer.kind = Answer::Names;
    answer.names = names;
    return add(std::move(answer));
}

MessageScript &MessageScript::cancel()
{
    Answer answer;
    answer.kind = Answer::Names;
    return add(std::move(answer));
}

MessageScript &MessageScript::whileOpen(std::function<void(const Request &)> action)
{
    // With no answer queued yet there is nothing to attach to, and the action is dropped.
    if (!m_answers.isEmpty())
        m_answers.last().whileOpen = std::move(action);
    return *this;
}

MessageScript::Answer MessageScript::next(const Request &request)
{
    Request recorded = request;
    // The record outlives the window, so only the caller's request keeps the pointer.
    recorded.window = nullptr;
    m_requests.append(recorded);
    if (m_answers.isEmpty())
        return Answer();
    Answer answer = m_answers.takeFirst();
    if (answer.whileOpen)
        answer.whileOpen(request);
    return answer;
}
