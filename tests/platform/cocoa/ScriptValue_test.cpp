/*
 * Tests ScriptValue, a value tagged with one kind: undefined by default, or Null, Boolean, Number,
 * String, Array or Function, where a function has a name and a context number. Each accessor works
 * only on its own kind and otherwise throws a ScriptTypeError whose message names both the
 * expected kind and the actual one. Equality compares kind first and then content. A copy or move
 * across every pair of kinds must leave the target equal to the source, and a copy must stay
 * independent of the original.
 */
#include "ScriptValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using cocoa::ScriptTypeError;
using cocoa::ScriptValue;

namespace {

// Returns false only when the access throws ScriptTypeError. Any other exception passes through
// and fails the test.
bool Answers(const std::function<void()>& access)
{
    try {
        access();
        return true;
    } catch (const ScriptTypeError&) {
        return false;
    }
}

}  // namespace

TEST(ScriptValue, EachKindAnswersOnlyItsOwnAccessor)
{
    const ScriptValue values[] = {
        ScriptValue(), ScriptValue::Null(), ScriptValue::Boolean(true), ScriptValue::Number(2.5),
        ScriptValue::String("a.jpg"), ScriptValue::Array({ScriptValue::String("x")}), ScriptValue::Function("f", 3),
    };
    using Kind = ScriptValue::Kind;
    for (const ScriptValue& v : values) {
        // Every value is tried with every accessor. Only the accessor that matches its kind may
        // succeed.
        EXPECT_EQ(Answers([&] { v.AsBool(); }), v.kind() == Kind::Boolean);
        EXPECT_EQ(Answers([&] { v.AsNumber(); }), v.kind() == Kind::Number);
        EXPECT_EQ(Answers([&] { v.AsString(); }), v.kind() == Kind::String);
        EXPECT_EQ(Answers([&] { v.Elements(); }), v.kind() == Kind::Array);
        EXPECT_EQ(Answers([&] { v.FunctionName(); }), v.kind() == Kind::Function);
    }
    EXPECT_EQ(values[4].AsString(), "a.jpg");
    EXPECT_EQ(values[6].FunctionContext(), 3u);
    try {
        ScriptValue::Number(1).AsString();
        FAIL();
    } catch (const ScriptTypeError& e) {
        EXPECT_STREQ(e.what(), "expected a string, got number");
    }
}

TEST(ScriptValue, EqualityLooksAtKindAndContent)
{
    EXPECT_EQ(ScriptValue(), ScriptValue());
    // There is no coercion between kinds: undefined differs from Null, and Number 0 differs from
    // Boolean false.
    EXPECT_NE(ScriptValue(), ScriptValue::Null());
    EXPECT_NE(ScriptValue::Number(0), ScriptValue::Boolean(false));
    EXPECT_EQ(ScriptValue::Array({ScriptValue::String("a")}), ScriptValue::Array({ScriptValue::String("a")}));
    // The function's context number counts toward equality as well as its name.
    EXPECT_NE(ScriptValue::Function("f", 1), ScriptValue::Function("f", 2));
}

// Texts, lists and functions keep their content apart from the value: copies must not
// share it, and a value given a new content must drop the old one.
TEST(ScriptValue, CopiesAndMovesKeepEachKindsContent)
{
    const ScriptValue kinds[] = {
        ScriptValue(),
        ScriptValue::Null(),
        ScriptValue::Boolean(true),
        ScriptValue::Number(-2.5),
        ScriptValue::String("a long enough text not to fit in place"),
        ScriptValue::Array({ScriptValue::Number(1), ScriptValue::String("b"), ScriptValue::Array({})}),
        ScriptValue::Function("callback", 7),
    };
    // Assigning each of the 7 kinds over each of the 7 gives 49 pairs, so every switch from one
    // kind's content to another's is exercised.
    for (const ScriptValue& from : kinds) {
        for (const ScriptValue& to : kinds) {
            SCOPED_TRACE(std::string(cocoa::KindName(from.kind())) + " over " + cocoa::KindName(to.kind()));
            ScriptValue copied = to;
            copied = from;
            EXPECT_EQ(copied, from);

            ScriptValue source = from;
            ScriptValue moved = to;
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            // A value that has been moved from is left undefined, not holding its old content.
            EXPECT_TRUE(source.IsUndefined());  // NOLINT: a moved-from value is undefined

            ScriptValue built(std::move(moved));
            EXPECT_EQ(built, from);
            built = built;  // NOLINT: assigning a value to itself keeps it
            EXPECT_EQ(built, from);
        }
    }
    // A copy stands on its own once the original is gone.
    auto original = std::make_unique<ScriptValue>(kinds[5]);
    const ScriptValue copy = *original;
    original.reset();
    EXPECT_EQ(copy, kinds[5]);
}
