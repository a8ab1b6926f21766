#pragma once
// What the status record advances on every report. The stitch driver implements it;
// declaring it here keeps the engine libraries free of the driver.

class CStitchProgress {
public:
    virtual ~CStitchProgress() = default;
    virtual void ProgressIncrement() = 0;
};
