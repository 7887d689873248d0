/*
 * Each overridden callback goes through Log, which appends "label.callback" to the one list
 * returned by Calls(). Tests clear that list themselves.
 */
#pragma once
// A component that writes every lifecycle call into a shared log, for order tests.

#include "engine/core/Core.hpp"

#include <string>
#include <vector>

namespace test {

// Being inline with a local static gives all test sources the same list.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Recorder : public eng::Component {
    LOO_COMPONENT(Recorder, eng::Component)
public:
    std::string m_label = "r";
    std::function<void(Recorder&)> m_onUpdate;
    std::function<void(Recorder&)> m_onDestroy;

    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        // Logged before the hook runs, so entries caused by the hook follow this one.
        Log("Update");
        if (m_onUpdate)
            m_onUpdate(*this);
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override {
        Log("OnDestroy");
        if (m_onDestroy)
            m_onDestroy(*this);
    }
    void Log(const char* what) { Calls().push_back(m_label + "." + what); }

    // Copies keep the label but not the two hooks.
    static void Reflect(eng::TypeBuilder<Recorder>& t) { t.Field("m_label", &Recorder::m_label); }
};

} // namespace test
