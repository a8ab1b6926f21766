#pragma once
// Where the stand-ins show what a screen would: a kind ("alert", "title", ...) and
// its fields. A headless program prints them; the recording double keeps them.

#include <json/value.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cocoa {

class UiSink {
public:
    virtual ~UiSink() = default;
    // Any thread.
    virtual void Show(const std::string& kind, const Json::Value& fields) = 0;
};

class RecordingUi final : public UiSink {
public:
    void Show(const std::string& kind, const Json::Value& fields) override;

    std::vector<std::pair<std::string, Json::Value>> Items() const;
    // The fields of every item of that kind, in order.
    std::vector<Json::Value> OfKind(const std::string& kind) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, Json::Value>> m_items;
};

}  // namespace cocoa
