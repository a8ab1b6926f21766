/*
 * Tests the conversion of lists between page arrays and message arguments, in both directions. The
 * two helpers build a V8 array and copy it through CopyV8ArrayToList. The tests then check the CEF
 * type chosen for each kind of page value, how nesting and empty arrays are kept, and which list
 * entries come back as null on the way to the page.
 */
#include "ListConversion.h"

#include <gtest/gtest.h>

using namespace winkestrix;

namespace {

// Fills a new V8 array of exactly the list's length, so element i of the initializer lands at
// index i; an empty list gives a zero-length array.
CefRefPtr<CefV8Value> Array(std::initializer_list<CefRefPtr<CefV8Value>> elements)
{
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(elements.size()));
    int i = 0;
    for (const auto& element : elements)
        array->SetValue(i++, element);
    return array;
}

// Every test goes through this path: a fresh empty list receives the copy, so its size shows
// exactly what the conversion appended.
CefRefPtr<CefListValue> ToList(CefRefPtr<CefV8Value> array)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    CopyV8ArrayToList(array, list);
    return list;
}

TEST(ListConversion, PageArrayBecomesTypedArguments)
{
    // [1, "s", true, 2.5, [3, null, {}]]
    CefRefPtr<CefListValue> list = ToList(Array({CefV8Value::CreateInt(1), CefV8Value::CreateString("s"),
                                                 CefV8Value::CreateBool(true), CefV8Value::CreateDouble(2.5),
                                                 Array({CefV8Value::CreateInt(3), CefV8Value::CreateNull(),
                                                        CefV8Value::CreateObject()})}));
    ASSERT_EQ(list->GetSize(), 5u);
    EXPECT_EQ(list->GetType(0), VTYPE_INT);
    EXPECT_EQ(list->GetInt(0), 1);
    EXPECT_EQ(list->GetString(1).ToString(), "s");
    EXPECT_EQ(list->GetType(2), VTYPE_BOOL);
    EXPECT_TRUE(list->GetBool(2));
    EXPECT_EQ(list->GetType(3), VTYPE_DOUBLE);
    EXPECT_DOUBLE_EQ(list->GetDouble(3), 2.5);
    // Nested arrays become nested lists rather than being flattened, so the outer list keeps five
    // entries.
    ASSERT_EQ(list->GetType(4), VTYPE_LIST);
    CefRefPtr<CefListValue> nested = list->GetList(4);
    ASSERT_EQ(nested->GetSize(), 3u);
    EXPECT_EQ(nested->GetType(0), VTYPE_INT);
    EXPECT_EQ(nested->GetInt(0), 3);
    // Null and a plain object inside a nested array both come out as VTYPE_NULL, the same as at
    // the top level.
    EXPECT_EQ(nested->GetType(1), VTYPE_NULL);
    EXPECT_EQ(nested->GetType(2), VTYPE_NULL);
}

TEST(ListConversion, EachKindOfPageValueTakesItsPlace)
{
    struct Case {
        const char* name;
        CefRefPtr<CefV8Value> value;
        CefValueType type;
    };
    // Each case is converted alone in a one-element array. Whole numbers that fit an int become
    // VTYPE_INT, for example 3.0 becomes 3. Values above 2147483647, such as 3000000000 or 6e10,
    // stay doubles. Dates, objects and functions all become null.
    const Case cases[] = {
        {"whole double", CefV8Value::CreateDouble(3.0), VTYPE_INT},
        {"negative int", CefV8Value::CreateInt(-5), VTYPE_INT},
        {"uint in int range", CefV8Value::CreateUInt(7), VTYPE_INT},
        // A file size beyond the int range stays a number.
        {"uint beyond int", CefV8Value::CreateUInt(3000000000u), VTYPE_DOUBLE},
        {"large whole double", CefV8Value::CreateDouble(6e10), VTYPE_DOUBLE},
        {"false", CefV8Value::CreateBool(false), VTYPE_BOOL},
        {"empty string", CefV8Value::CreateString(""), VTYPE_STRING},
        {"undefined", CefV8Value::CreateUndefined(), VTYPE_NULL},
        {"null", CefV8Value::CreateNull(), VTYPE_NULL},
        {"date", CefV8Value::CreateDate(CefTime()), VTYPE_NULL},
        {"object", CefV8Value::CreateObject(), VTYPE_NULL},
        {"function", CefV8Value::CreateFunction("f", nullptr), VTYPE_NULL},
    };
    for (const auto& c : cases) {
        CefRefPtr<CefListValue> list = ToList(Array({c.value}));
        ASSERT_EQ(list->GetSize(), 1u) << c.name;
        EXPECT_EQ(list->GetType(0), c.type) << c.name;
    }
    // The type check alone would pass with any double, so this also checks that the value over the
    // int range keeps its exact magnitude.
    EXPECT_DOUBLE_EQ(ToList(Array({CefV8Value::CreateUInt(3000000000u)}))->GetDouble(0), 3e9);
}

TEST(ListConversion, EmptyArraysStayEmptyAtEveryDepth)
{
    EXPECT_EQ(ToList(Array({}))->GetSize(), 0u);
    // Nesting of empty arrays two levels deep must survive, so an empty inner list is not dropped
    // or turned into null.
    CefRefPtr<CefListValue> list = ToList(Array({Array({}), Array({Array({})})}));
    ASSERT_EQ(list->GetSize(), 2u);
    ASSERT_EQ(list->GetType(0), VTYPE_LIST);
    EXPECT_EQ(list->GetList(0)->GetSize(), 0u);
    ASSERT_EQ(list->GetList(1)->GetType(0), VTYPE_LIST);
    EXPECT_EQ(list->GetList(1)->GetList(0)->GetSize(), 0u);
}

// Binary, dictionary and null entries have no page form here, so indexes 5 to 7 must all read back
// as null while the array keeps all eight slots.
TEST(ListConversion, ArgumentsBecomeAPageArrayWithNullsForWhatThePageCannotHold)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetBool(0, true);
    list->SetInt(1, 42);
    list->SetDouble(2, 0.5);
    // The escaped bytes of this string must come back byte for byte on the page side.
    list->SetString(3, "t\xC3\xA9");
    CefRefPtr<CefListValue> nested = CefListValue::Create();
    nested->SetInt(0, 9);
    nested->SetList(1, CefListValue::Create());
    list->SetList(4, nested);
    const char bytes[] = "xy";
    list->SetBinary(5, CefBinaryValue::Create(bytes, 2));
    list->SetDictionary(6, CefDictionaryValue::Create());
    list->SetNull(7);

    // The target array is created at the list's size before copying, and the length check below
    // confirms that no slot was added or lost.
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(list->GetSize()));
    CopyListToV8Array(list, array);
    ASSERT_EQ(array->GetArrayLength(), 8);
    EXPECT_TRUE(array->GetValue(0)->GetBoolValue());
    EXPECT_EQ(array->GetValue(1)->GetIntValue(), 42);
    EXPECT_DOUBLE_EQ(array->GetValue(2)->GetDoubleValue(), 0.5);
    EXPECT_EQ(array->GetValue(3)->GetStringValue().ToString(), "t\xC3\xA9");
    CefRefPtr<CefV8Value> inner = array->GetValue(4);
    ASSERT_TRUE(inner->IsArray());
    ASSERT_EQ(inner->GetArrayLength(), 2);
    EXPECT_EQ(inner->GetValue(0)->GetIntValue(), 9);
    EXPECT_TRUE(inner->GetValue(1)->IsArray());
    EXPECT_EQ(inner->GetValue(1)->GetArrayLength(), 0);
    for (int i : {5, 6, 7})
        EXPECT_TRUE(array->GetValue(i)->IsNull()) << i;
}

}  // namespace
