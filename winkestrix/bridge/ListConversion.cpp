/*
 * Converts between page values and the list values that process messages carry, in both
 * directions, recursing into nested arrays and lists. The container walkers hand each element to
 * the single-entry functions, and those call back into the walkers for nesting. Only arrays,
 * strings, bools and numbers cross from the page. Only bool, int, double, string and list entries
 * come back as values, and the rest come back as null.
 */
#include "ListConversion.h"

namespace winkestrix {

void CopyV8ArrayToList(CefRefPtr<CefV8Value> array, CefRefPtr<CefListValue> list)
{
    const int length = array->GetArrayLength();
    if (length == 0)
        return;
    // The list is sized once up front, so every index written below exists. An element of another
    // type keeps whatever SetSize put at its index.
    list->SetSize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        CopyV8ValueToList(list, i, array->GetValue(i));
}

void CopyV8ValueToList(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value)
{
    const auto at = static_cast<std::size_t>(index);
    if (value->IsArray()) {
        CefRefPtr<CefListValue> nested = CefListValue::Create();
        CopyV8ArrayToList(value, nested);
        list->SetList(at, nested);
    } else if (value->IsString()) {
        list->SetString(at, value->GetStringValue());
    } else if (value->IsBool()) {
        list->SetBool(at, value->GetBoolValue());
    } else if (value->IsInt()) {
        list->SetInt(at, value->GetIntValue());
    } else if (value->IsUInt() || value->IsDouble()) {
        // A whole number beyond the int range (a file size) is still a number.
        list->SetDouble(at, value->GetDoubleValue());
    }
}

void CopyListToV8Array(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> array)
{
    // Entries keep their indexes. Both callers shown create the array with the list's size before
    // filling it.
    const int size = static_cast<int>(list->GetSize());
    for (int i = 0; i < size; ++i)
        CopyListEntryToV8Array(array, i, list);
}

void CopyListEntryToV8Array(CefRefPtr<CefV8Value> array, int index, CefRefPtr<CefListValue> list)
{
    const auto at = static_cast<std::size_t>(index);
    CefRefPtr<CefV8Value> value;
    switch (list->GetType(at)) {
    case VTYPE_BOOL:
        value = CefV8Value::CreateBool(list->GetBool(at));
        break;
    case VTYPE_INT:
        value = CefV8Value::CreateInt(list->GetInt(at));
        break;
    case VTYPE_DOUBLE:
        value = CefV8Value::CreateDouble(list->GetDouble(at));
        break;
    case VTYPE_STRING:
        value = CefV8Value::CreateString(list->GetString(at));
        break;
    case VTYPE_LIST: {
        CefRefPtr<CefListValue> nested = list->GetList(at);
        value = CefV8Value::CreateArray(static_cast<int>(nested->GetSize()));
        CopyListToV8Array(nested, value);
        break;
    }
    default:
        break;
    }
    // A null value, or an entry of another type such as a dictionary or binary, still fills its
    // slot with null, so later indexes stay aligned.
    array->SetValue(index, value ? value : CefV8Value::CreateNull());
}

}  // namespace winkestrix
