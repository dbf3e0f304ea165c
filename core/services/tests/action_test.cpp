/*
 * Pins down how an Action is named, parsed, grouped, compared, stored and shown. Many cases give
 * the key as a bare number through the helper action(), so they also fix the numbering of
 * ActionKey: a key inserted in the middle shifts the later ones and makes these tests fail. The
 * table-driven checks print the key, which tells which case failed.
 */
#include "action.h"

#include <QSet>

#include "servicestestsupport.h"

#include <gtest/gtest.h>

namespace {

Action action(int key, int value = 0)
{
    return Action(ActionKey(key), value);
}

TEST(Action, NamesAndIdentifiers)
{
    EXPECT_EQ(Action::actionName(ActionKey::None), "_None");
    EXPECT_EQ(Action::actionName(ActionKey::ToggleMatchEvaluation), "Toggle match evaluation");
    EXPECT_EQ(Action::actionName(ActionKey::CopyPreviousMoves), "Copy previous mvoves");
    EXPECT_EQ(action(98).toId(), "Connect_e-board");
    // Every identifier names its action again, also those holding "-" or "%".
    for (int key = 0; key < int(ActionKey::Count); ++key)
        EXPECT_EQ(int(Action::fromId(action(key).toId()).key()), key) << key;
    EXPECT_TRUE(Action::fromId("No_such_action").isEmpty());
}

// Covers the forms after the identifier: ":3" is a value, a quoted part after it is data, and
// ":m17" also lands in the value, leaving the move id unset.
TEST(Action, IdentifierParsing)
{
    const QString flip = action(1).toId();
    Action parsed = Action::fromId(flip + ":3");
    EXPECT_EQ(parsed.key(), ActionKey::FlipBoard);
    EXPECT_EQ(parsed.value(), 3);

    parsed = Action::fromId(flip + ":3:'rnbqkbnr/8 w'");
    EXPECT_EQ(parsed.value(), 3);
    EXPECT_EQ(parsed.data(), "rnbqkbnr/8 w");

    parsed = Action::fromId(flip + ":m17");
    EXPECT_EQ(parsed.value(), 17);
    EXPECT_FALSE(parsed.hasMoveId());

    parsed = Action::fromId(action(6).toId() + ":2");
    EXPECT_EQ(parsed.key(), ActionKey::ToggleAnalysisWithEngine);
    EXPECT_EQ(parsed.value(), 2);
}

// Each pair is a key and its expected step, for example 129 for 10 and 130 for -10. Key 1 has no
// step and must give 0.
TEST(Action, Deltas)
{
    const std::pair<int, int> cases[] = {{128, -1}, {131, -1000000000}, {1, 0}, {64, 1}, {65, -1},
        {66, -1000000000}, {67, 1000000000}, {127, 1}, {129, 10}, {130, -10}, {132, 1000000000}};
    for (const auto &[key, delta] : cases)
        EXPECT_EQ(action(key).delta(), delta) << key;
}

TEST(Action, Configurability)
{
    EXPECT_FALSE(action(15).isConfigurable());
    // The same key changes its answer with the value: 6 alone does not say which engine is meant,
    // 6 with value 2 does.
    EXPECT_FALSE(action(6).isConfigurable());
    EXPECT_TRUE(action(6, 2).isConfigurable());
    EXPECT_TRUE(action(1).isConfigurable());
    EXPECT_FALSE(action(153).isConfigurable());
}

TEST(Action, Groups)
{
    // Several cases sit on both sides of a border between groups, such as 33 and 34, 98 and 99,
    // 137 and 138, or 152 and 153, where a range off by one would show.
    const std::pair<int, ActionGroup> cases[] = {{0, ActionGroup::None}, {1, ActionGroup::Application},
        {33, ActionGroup::Application}, {34, ActionGroup::DatabaseFile}, {38, ActionGroup::Database},
        {82, ActionGroup::Game}, {98, ActionGroup::Eboard}, {99, ActionGroup::Editing},
        {137, ActionGroup::Live}, {138, ActionGroup::Play}, {147, ActionGroup::Notification},
        {151, ActionGroup::Match}, {152, ActionGroup::Match}, {153, ActionGroup::None}};
    for (const auto &[key, group] : cases)
        EXPECT_EQ(action(key).group(), group) << key;
}

TEST(Action, VariantRoundTrips)
{
    Action withMove(ActionKey::MoveTo, 4);
    withMove.setMoveId(5);
    Action back = Action::fromVariant(withMove.toVariant());
    EXPECT_EQ(back.key(), ActionKey::MoveTo);
    EXPECT_EQ(back.value(), 4);
    // Checked by itself, because comparing two actions does not look at the move id.
    EXPECT_EQ(back.moveId(), 5);

    back = Action::fromVariant(Action(ActionKey::FlipBoard, 7).toVariant());
    EXPECT_EQ(back.key(), ActionKey::FlipBoard);
    EXPECT_EQ(back.value(), 7);
    // An unset move has to return as noMove and not as some real move id.
    EXPECT_EQ(back.moveId(), Action::noMove);

    // A bare number is read as a key; text that is no number gives the empty action.
    EXPECT_EQ(Action::fromVariant(QVariant(12)).key(), ActionKey(12));
    EXPECT_TRUE(Action::fromVariant(QVariant("text")).isEmpty());

    // Here the Action itself sits in the variant, without passing through toVariant.
    const QVariant wrapped = QVariant::fromValue(Action(ActionKey::Paste, 1));
    EXPECT_EQ(wrapped.value<Action>(), Action(ActionKey::Paste, 1));
}

TEST(Action, ComparisonIgnoresDataAndMove)
{
    Action a(ActionKey::PlayMove, 1, "e2e4");
    Action b(ActionKey::PlayMove, 1, "d2d4");
    b.setMoveId(3);
    EXPECT_EQ(a, b);
    // The order has to agree with equality: of two equal actions, neither comes before the other.
    EXPECT_FALSE(a < b || b < a);
    // With equal keys the value decides; the next line compares different keys.
    EXPECT_TRUE(Action(ActionKey::PlayMove, 0) < a);
    EXPECT_TRUE(Action(ActionKey::Resign) < Action(ActionKey::SwapColors));
    QSet<ActionKey> keys {ActionKey::Undo, ActionKey::Redo, ActionKey::Undo};
    EXPECT_EQ(keys.size(), 2);
}

TEST(Action, Texts)
{
    // Without a value the placeholder stays visible; a value or, further down, a move id fills it.
    EXPECT_EQ(action(6).text(), "Toggle analysis with engine %1");
    EXPECT_EQ(action(6, 2).text(), "Toggle analysis with engine 2");
    Action move(ActionKey::MoveTo);
    move.setMoveId(12);
    EXPECT_EQ(move.text(), "_Move to");
    Action engine(ActionKey::ToggleAnalysisWithEngine);
    engine.setMoveId(12);
    EXPECT_EQ(engine.text(), "Toggle analysis with engine m12");
    EXPECT_TRUE(Action(ActionKey::PlayMove, "e2e4").text().contains("e2e4"));
    QString debugText;
    // The temporary QDebug is destroyed at the end of this statement, which brings the output into
    // the string before it is compared.
    QDebug(&debugText) << action(1);
    EXPECT_EQ(debugText.trimmed(), "Action(Flip board)");
}

} // namespace
