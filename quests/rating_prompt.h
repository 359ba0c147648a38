#pragma once
// Asks once for a rating, after a stretch of play and at a calm moment. "Later" asks again after more play;
// "Rate" and "Never" end it for good. Nothing goes over the network: the answer only stays in the store.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class PlayerStats;

/// When to ask, apart from the scene: the pure part of the prompt.
struct RatingSchedule {
    enum class Answer { Rate, Later, Never };
    /// Launches before the first ask, and seconds of play in a launch before it.
    int minLaunches = 3;
    float firstAskSeconds = 600.0f;
    /// After "Later": seconds of further play.
    float laterSeconds = 1800.0f;

    int launches = 0;
    float played = 0.0f;   // this launch, seconds
    float askAt = 0.0f;    // play time of the next ask in this launch
    bool done = false;     // answered Rate or Never
    bool asked = false;    // showing now

    /// Starts a launch; `askAt` becomes the first stretch.
    void Begin(int launchCount, bool answeredForGood);
    /// Adds play time; true when the prompt should show now.
    bool Tick(float dt, bool calm);
    void Answered(Answer a);
};

class RatePrompt : public Component {
    TB_COMPONENT(RatePrompt)
public:
    RatingSchedule schedule;
    Ref<GameObject> panel;
    Ref<PlayerStats> playerStats;
    /// Health below this is danger.
    float dangerHealth = 40.0f;

    /// Handed the launch count by the daily gift.
    void Init(int openCount);
    void Rate();
    void Later();
    void Never();
    bool started() const { return started_; }

    static constexpr const char* kKey = "RateAnswered";

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& m) override;

private:
    bool Calm() const;
    void Close(RatingSchedule::Answer a);
    bool started_ = false;
};

}  // namespace tb
