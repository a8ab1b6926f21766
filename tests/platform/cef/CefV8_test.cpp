/*
 * Exercises the V8 value model: how numbers are classed as int, uint or double; arrays and
 * objects; functions backed by native handlers; the stack of entered contexts; and extensions
 * whose script declares native functions. FunctionHandler adapts a test lambda to CefV8Handler, so
 * each test supplies the native body inline. A function remembers the context that was entered
 * when it was made and enters that context itself on each call. Extension registration outlives a
 * single test, so ExtensionTest clears it after every test so that the next one can register
 * "v8/app" again.
 */
#include "CefV8.h"
#include "CefV8Extension.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cef;

namespace {

// A native handler that runs a function given by the test.
class FunctionHandler : public CefV8Handler {
public:
    using Body = std::function<bool(const CefString&, const CefV8ValueList&, CefRefPtr<CefV8Value>&, CefString&)>;
    // The body receives the native function's name, so one handler can serve several natives.
    explicit FunctionHandler(Body body) : m_body(std::move(body)) {}
    // The receiver object is dropped. Only the name, the arguments and the two out-parameters
    // reach the body, and its bool result is passed straight through.
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override
    {
        return m_body(name, arguments, retval, exception);
    }

private:
    // Tests that expect no call pass an empty body; std::function throws std::bad_function_call if
    // it is invoked anyway.
    Body m_body;
};

TEST(CefV8Value, NumbersAreIntsUintsOrDoublesByTheirValue)
{
    struct Case {
        double value;
        bool isInt, isUInt;
    };
    // A number is an int when it is whole and fits int32, and a uint when it is whole and fits
    // uint32. For example, 3e9 is above INT32_MAX but below UINT32_MAX, so it is only a uint, and
    // 5e9 fits neither. -0.0 is classed as neither, even though it compares equal to zero.
    const Case cases[] = {
        {1.0, true, true},          {3.0, true, true},         {2.5, false, false},
        {-7.0, true, false},        {3e9, false, true},        {5e9, false, false},
        {-0.0, false, false},       {2147483647.0, true, true}, {-2147483648.0, true, false},
    };
    for (const auto& c : cases) {
        CefRefPtr<CefV8Value> number = CefV8Value::CreateDouble(c.value);
        EXPECT_EQ(number->IsInt(), c.isInt) << c.value;
        EXPECT_EQ(number->IsUInt(), c.isUInt) << c.value;
        EXPECT_TRUE(number->IsDouble()) << "every number is a double: " << c.value;
    }
    EXPECT_EQ(CefV8Value::CreateInt(-4)->GetIntValue(), -4);
    EXPECT_EQ(CefV8Value::CreateUInt(4000000000u)->GetUIntValue(), 4000000000u);
    // A date is not a number here, and a numeric-looking string is not turned into one.
    EXPECT_FALSE(CefV8Value::CreateDate(CefTime())->IsDouble());
    EXPECT_FALSE(CefV8Value::CreateString("1")->IsInt());
}

TEST(CefV8Value, KindsObjectsAndArrays)
{
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
    EXPECT_TRUE(array->IsArray());
    EXPECT_TRUE(array->IsObject());
    EXPECT_EQ(array->GetArrayLength(), 2);
    EXPECT_TRUE(array->GetValue(0)->IsUndefined());
    // Setting index 3 on a length-2 array stretches the length to 4. The gap at index 2 reads as
    // undefined.
    array->SetValue(3, CefV8Value::CreateNull());
    EXPECT_EQ(array->GetArrayLength(), 4);
    EXPECT_TRUE(array->GetValue(3)->IsNull());
    // A read past the end gives an undefined value, not a null pointer.
    EXPECT_TRUE(array->GetValue(9)->IsUndefined());

    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject();
    EXPECT_FALSE(object->IsArray());
    object->SetValue("b", CefV8Value::CreateBool(true));
    object->SetValue("a", CefV8Value::CreateString("x"));
    std::vector<CefString> keys;
    object->GetKeys(keys);
    ASSERT_EQ(keys.size(), 2u);
    // Keys come back in insertion order, so "b" is first even though "a" sorts before it.
    EXPECT_EQ(keys[0].ToString(), "b") << "keys keep their order";
    EXPECT_TRUE(object->GetValue("b")->GetBoolValue());
    EXPECT_TRUE(object->DeleteValue("b"));
    EXPECT_TRUE(object->GetValue("b")->IsUndefined());

    // A primitive string cannot hold properties, so SetValue reports false.
    EXPECT_FALSE(CefV8Value::CreateString("s")->SetValue("k", CefV8Value::CreateNull()));
}

TEST(CefV8Value, FunctionsRunTheirHandlerInTheirContextAndKeepExceptions)
{
    CefRefPtr<CefV8Context> context = CefV8Context::Create(nullptr, nullptr);
    // The function is created while this context is entered, and that is the context it binds to.
    ASSERT_TRUE(context->Enter());
    CefRefPtr<CefV8Context> seenContext;
    CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction(
        "f", new FunctionHandler([&](const CefString& name, const CefV8ValueList& arguments,
                                     CefRefPtr<CefV8Value>& retval, CefString& exception) {
            // Records which context is current during the call, so the test can compare it with
            // the creating context afterwards.
            seenContext = CefV8Context::GetCurrentContext();
            if (arguments.empty()) {
                // Returning true with the exception filled in makes ExecuteFunction return null
                // and store the message on the function.
                exception = "no arguments";
                return true;
            }
            retval = CefV8Value::CreateInt(arguments[0]->GetIntValue() + 1);
            return true;
        }));
    // The context is left before any call, which shows that ExecuteFunction enters the context
    // itself.
    EXPECT_TRUE(context->Exit());
    EXPECT_FALSE(CefV8Context::InContext());

    CefRefPtr<CefV8Value> result = function->ExecuteFunction(nullptr, {CefV8Value::CreateInt(41)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetIntValue(), 42);
    EXPECT_TRUE(context->IsSame(seenContext)) << "the function ran in the context it was made in";
    EXPECT_FALSE(CefV8Context::InContext()) << "and left it again";
    EXPECT_FALSE(function->HasException());

    // An empty argument list takes the exception path in the body.
    EXPECT_EQ(function->ExecuteFunction(nullptr, {}), nullptr);
    ASSERT_TRUE(function->HasException());
    EXPECT_EQ(function->GetException()->GetMessage().ToString(), "no arguments");

    // Once invalidated, the context neither runs its functions nor can be entered again.
    context->Invalidate();
    EXPECT_EQ(function->ExecuteFunction(nullptr, {CefV8Value::CreateInt(1)}), nullptr)
        << "a released context runs nothing";
    EXPECT_FALSE(context->Enter());
}

// Enter pushes a context and Exit pops it. Exit succeeds only for the context on top, and the
// current context is whatever is on top, or null when nothing is entered.
TEST(CefV8Context, EnterAndExitKeepAStack)
{
    CefRefPtr<CefV8Context> outer = CefV8Context::Create(nullptr, nullptr);
    CefRefPtr<CefV8Context> inner = CefV8Context::Create(nullptr, nullptr);
    EXPECT_EQ(CefV8Context::GetCurrentContext(), nullptr);
    outer->Enter();
    inner->Enter();
    EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(inner));
    EXPECT_FALSE(outer->Exit()) << "only the top context exits";
    EXPECT_TRUE(inner->Exit());
    EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(outer));
    EXPECT_TRUE(outer->Exit());
    EXPECT_FALSE(outer->IsSame(inner));
    outer->Invalidate();
    inner->Invalidate();
}

// The bridge's extension, shaped like the program's own.
const char kScript[] =
    "var app;if (!app)  app = {};(function() {  app.sendMessage = function(name, arguments) {    native "
    "function sendMessage();    return sendMessage(name, arguments);  };  app.removeMessageCallback = "
    "function(name) {    native function removeMessageCallback();    return removeMessageCallback(name);  "
    "};})();";

class ExtensionTest : public ::testing::Test {
protected:
    // Clears the extension registry, so every test starts without any registered names.
    void TearDown() override { detail::ForgetExtensions(); }
};

TEST_F(ExtensionTest, PageCallsReachOnlyTheDeclaredNativesWithTheWrappersArguments)
{
    std::vector<std::pair<std::string, std::size_t>> calls;
    CefRefPtr<CefV8Value> lastSecond;
    // A single handler serves every native function the script declares; it tells them apart by
    // the name it receives.
    ASSERT_TRUE(CefRegisterExtension(
        "v8/app", kScript,
        new FunctionHandler([&](const CefString& name, const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                CefString&) {
            calls.emplace_back(name.ToString(), arguments.size());
            if (arguments.size() > 1)
                lastSecond = arguments[1];
            retval = CefV8Value::CreateBool(true);
            return true;
        })));
    // A repeated name is refused. The calls below still reach the first handler.
    EXPECT_FALSE(CefRegisterExtension("v8/app", kScript, new FunctionHandler(nullptr))) << "a name is taken once";

    CefRefPtr<CefV8Context> context = CefV8Context::Create(nullptr, nullptr);
    // Runs each registered script in the context. The script's `if (!app) app = {}` creates the
    // global object.
    detail::InstallExtensions(context);
    CefRefPtr<CefV8Value> app = context->GetGlobal()->GetValue("app");
    ASSERT_TRUE(app->IsObject());
    // Only natives that the script declares with `native function` are installed.
    EXPECT_TRUE(app->GetValue("setMessageCallback")->IsUndefined()) << "not in this script";

    // One argument from the page: the wrapper still passes two, the second undefined.
    CefRefPtr<CefV8Value> result =
        app->GetValue("sendMessage")->ExecuteFunction(nullptr, {CefV8Value::CreateString("netcheck")});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->GetBoolValue()) << "the native's result comes back";
    ASSERT_TRUE(lastSecond);
    EXPECT_TRUE(lastSecond->IsUndefined());
    // Three from the page: the third is dropped.
    app->GetValue("sendMessage")
        ->ExecuteFunction(nullptr, {CefV8Value::CreateString("x"), CefV8Value::CreateArray(0),
                                    CefV8Value::CreateInt(3)});
    app->GetValue("removeMessageCallback")->ExecuteFunction(nullptr, {});
    // The sendMessage wrapper always forwards exactly two arguments, name and arguments.
    // removeMessageCallback forwards one, even when the page passes none.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("sendMessage"), std::size_t(2)));
    EXPECT_EQ(calls[1], std::make_pair(std::string("sendMessage"), std::size_t(2)));
    EXPECT_EQ(calls[2], std::make_pair(std::string("removeMessageCallback"), std::size_t(1)));
    context->Invalidate();
}

TEST_F(ExtensionTest, AnExistingObjectIsKeptAndCodeWithoutNativesIsRefused)
{
    ASSERT_TRUE(CefRegisterExtension("v8/app", kScript, new FunctionHandler(nullptr)));
    // A script that declares no native function is rejected at registration.
    EXPECT_FALSE(CefRegisterExtension("v8/none", "var x; x = 1;", new FunctionHandler(nullptr)));
    CefRefPtr<CefV8Context> context = CefV8Context::Create(nullptr, nullptr);
    CefRefPtr<CefV8Value> existing = CefV8Value::CreateObject();
    existing->SetValue("version", CefV8Value::CreateInt(4));
    // The page's own app object is placed before installation, so the script's `if (!app)` guard
    // keeps it and adds the wrappers onto it.
    context->GetGlobal()->SetValue("app", existing);
    detail::InstallExtensions(context);
    CefRefPtr<CefV8Value> app = context->GetGlobal()->GetValue("app");
    EXPECT_TRUE(app->IsSame(existing));
    EXPECT_EQ(app->GetValue("version")->GetIntValue(), 4);
    EXPECT_TRUE(app->GetValue("sendMessage")->IsFunction());
    context->Invalidate();
}

}  // namespace
