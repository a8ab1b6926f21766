#pragma once
// What the status record advances on every report. The stitch driver implements it;
// declaring it here keeps the engine libraries free of the driver.

class CStitchProgress {
public:
    virtual ~CStitchProgress() = default;
    virtual void ProgressIncrement() = 0;
    // An engine report, with the share of the whole run (0 to 1) its stage and count
    // stand at. A driver that counts reports takes it as one more step.
    virtual void ProgressReached(float share)
    {
        (void)share;
        ProgressIncrement();
    }
};
