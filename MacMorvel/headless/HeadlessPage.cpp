/*
 * Sends each call into the page and each thing shown out as a page-driver line, with the call's
 * arguments converted to a JSON array in order.
 */
#include "HeadlessPage.h"

#include "ScriptValueJson.h"

void HeadlessPage::CalledIntoPage(const cocoa::WebFrame&, const std::string& function,
                                  const std::vector<cocoa::ScriptValue>& args)
{
    Json::Value json(Json::arrayValue);
    for (const cocoa::ScriptValue& arg : args)
        json.append(JsonFromScriptValue(arg));
    m_out.Page(function, json);
}

void HeadlessPage::Show(const std::string& kind, const Json::Value& fields)
{
    m_out.Ui(kind, fields);
}
