/*
 * Tests the value containers carried by process messages: lists with typed entries, dictionaries,
 * binary blobs, and message copies. Setters store a copy of the value they are given. Getters for
 * nested containers return the container's own child, so changes made through it stick. Copy is
 * deep all the way down. Getters of the wrong type return zero, empty or null instead of
 * converting.
 */
#include "CefProcessMessage.h"
#include "CefValues.h"

#include <gtest/gtest.h>

using namespace cef;

namespace {

TEST(CefListValue, EntriesKeepTheirTypesAndWrongGettersGiveEmptyValues)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetInt(0, 1);
    list->SetString(1, "s");
    list->SetBool(2, true);
    list->SetDouble(3, 2.5);
    list->SetNull(4);
    const unsigned char bytes[] = {1, 2, 3};
    list->SetBinary(5, CefBinaryValue::Create(bytes, 3));
    list->SetDictionary(6, CefDictionaryValue::Create());
    list->SetList(7, CefListValue::Create());

    const CefValueType expected[] = {VTYPE_INT,  VTYPE_STRING, VTYPE_BOOL,       VTYPE_DOUBLE,
                                     VTYPE_NULL, VTYPE_BINARY, VTYPE_DICTIONARY, VTYPE_LIST};
    ASSERT_EQ(list->GetSize(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(list->GetType(i), expected[i]) << i;
    // An index past the end has the type VTYPE_INVALID.
    EXPECT_EQ(list->GetType(8), VTYPE_INVALID);
    EXPECT_EQ(list->GetInt(0), 1);
    EXPECT_EQ(list->GetString(1).ToString(), "s");
    // Reading with the wrong getter gives a zero value, not a conversion: a string read as an int
    // gives 0, and the int 1 read as a double gives 0.0.
    EXPECT_EQ(list->GetInt(1), 0) << "a string read as an int";
    EXPECT_DOUBLE_EQ(list->GetDouble(0), 0.0) << "ints are not doubles";
    // Index 6 holds a dictionary, so asking for a list gives null. Index 42 does not exist, so
    // reading a string there gives an empty one.
    EXPECT_EQ(list->GetList(6), nullptr);
    EXPECT_EQ(list->GetString(42).ToString(), "");
}

TEST(CefListValue, SettingPastTheEndGrowsWithNulls)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetSize(2);
    EXPECT_EQ(list->GetType(1), VTYPE_NULL);
    // Writing to index 4 of a two-entry list fills indexes 2 and 3 with nulls, so the size becomes
    // 5.
    list->SetInt(4, 7);
    ASSERT_EQ(list->GetSize(), 5u);
    EXPECT_EQ(list->GetType(3), VTYPE_NULL);
    EXPECT_TRUE(list->Remove(0));
    // Removing index 0 shifts every later entry down by one, so the 7 moves from index 4 to index
    // 3.
    EXPECT_EQ(list->GetInt(3), 7);
    // Removing an index past the end reports false and changes nothing.
    EXPECT_FALSE(list->Remove(9));
    list->SetSize(1);
    EXPECT_EQ(list->GetSize(), 1u);
}

TEST(CefListValue, StoredValuesAreCopiedAndReadBackValuesAreTheContainersOwn)
{
    CefRefPtr<CefListValue> inner = CefListValue::Create();
    inner->SetInt(0, 3);
    CefRefPtr<CefListValue> outer = CefListValue::Create();
    outer->SetList(0, inner);
    inner->SetInt(0, 99);  // the caller's object is not shared
    EXPECT_EQ(outer->GetList(0)->GetInt(0), 3);

    outer->GetList(0)->SetString(1, "added");  // the stored one is
    EXPECT_EQ(outer->GetList(0)->GetSize(), 2u);

    outer->SetList(1, outer);  // storing a list into itself copies it first
    // The copy is taken while outer still has only one entry, so the stored list has size 1.
    EXPECT_EQ(outer->GetList(1)->GetSize(), 1u);

    CefRefPtr<CefListValue> copy = outer->Copy();
    // A change to the original after Copy does not reach the copy.
    outer->GetList(0)->SetInt(0, -1);
    EXPECT_EQ(copy->GetList(0)->GetInt(0), 3) << "a copy is deep";
}

TEST(CefDictionaryValue, KeysAndTypes)
{
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    dictionary->SetString("status", "ok");
    dictionary->SetInt("count", 2);
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetBool(0, true);
    dictionary->SetList("list", list);
    EXPECT_TRUE(dictionary->HasKey("count"));
    EXPECT_EQ(dictionary->GetType("status"), VTYPE_STRING);
    EXPECT_EQ(dictionary->GetType("missing"), VTYPE_INVALID);
    EXPECT_TRUE(dictionary->GetList("list")->GetBool(0));
    CefDictionaryValue::KeyList keys;
    dictionary->GetKeys(keys);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_TRUE(dictionary->Remove("count"));
    EXPECT_FALSE(dictionary->HasKey("count"));
}

TEST(CefBinaryValue, ReadsFromAnOffsetWithinItsSize)
{
    const char text[] = "arg1=val1";
    CefRefPtr<CefBinaryValue> binary = CefBinaryValue::Create(text, 9);
    char buffer[16] = {};
    // Starting at offset 5 of 9 bytes, only 4 remain, so 4 are copied even though the buffer holds
    // 16. The zeroed buffer then ends with a NUL.
    EXPECT_EQ(binary->GetData(buffer, sizeof(buffer), 5), 4u);
    EXPECT_STREQ(buffer, "val1");
    // The buffer size caps the copy at 2 bytes.
    EXPECT_EQ(binary->GetData(buffer, 2, 0), 2u);
    // An offset equal to the size copies nothing.
    EXPECT_EQ(binary->GetData(buffer, 4, 9), 0u);
    // Null data with a nonzero size yields no value.
    EXPECT_EQ(CefBinaryValue::Create(nullptr, 3), nullptr);
}

TEST(CefProcessMessage, CopyIsDeep)
{
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("morvstitch");
    CefRefPtr<CefListValue> paths = CefListValue::Create();
    paths->SetString(0, "/a.jpg");
    message->GetArgumentList()->SetList(0, paths);
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    // The nested list and a new argument are both changed after Copy; the copy keeps its single
    // original entry.
    message->GetArgumentList()->GetList(0)->SetString(0, "/changed.jpg");
    message->GetArgumentList()->SetInt(1, 5);
    EXPECT_EQ(copy->GetName().ToString(), "morvstitch");
    EXPECT_EQ(copy->GetArgumentList()->GetSize(), 1u);
    EXPECT_EQ(copy->GetArgumentList()->GetList(0)->GetString(0).ToString(), "/a.jpg");
}

}  // namespace
