#pragma once
// The page and the screen of the headless program: every call into the page and
// every thing shown goes out as a page-driver line.

#include "PageDriverOutput.h"
#include "UiSink.h"
#include "WebView.h"

class HeadlessPage final : public cocoa::PageHost, public cocoa::UiSink {
public:
    explicit HeadlessPage(pagedriver::PageDriverOutput& out) : m_out(out) {}

    void CalledIntoPage(const cocoa::WebFrame& frame, const std::string& function,
                        const std::vector<cocoa::ScriptValue>& args) override;
    void Show(const std::string& kind, const Json::Value& fields) override;

private:
    pagedriver::PageDriverOutput& m_out;
};
