#pragma once
// Scale-invariant keypoints of one single-band float image. Each level is the previous
// level's blurred image reduced to two thirds and gives one difference-of-Gaussian
// image; thresholds apply to the pixel values as given (0 to 255 for gray scans).
// One detector serves one run; its scratch buffers grow with the largest image seen.

#include "Keypoint.h"
#include "SiftBlur.h"
#include "SiftDescriptor.h"
#include "SiftImage.h"
#include "StoragePool.h"

#include <vector>

class CSiftDetector {
public:
    static constexpr int MaxLevels = 20;

    explicit CSiftDetector(CStoragePools& pools) : m_pools(pools) {}

    // Keypoints of image, newest first; null when there are none. The pyramid goes to
    // the images pool, keypoints and descriptors to the keypoints pool. skipLevels
    // below 2 doubles the image first. The scratch pool is the detector's: image may
    // lie in it, and is not read once the base level is made, which reuses its memory.
    KeypointSt* GetKeypoints(const ImageSt* image, int skipLevels);
    // The same keypoints, with image's own pixels made the base level when skipLevels
    // is 2 or more (they are overwritten, and must last until the call returns), so
    // the pyramid takes no copy of it.
    KeypointSt* GetKeypointsInPlace(ImageSt* image, int skipLevels);

    // Number of levels the last call built.
    int Levels() const { return m_levels; }

    // Gives back the scratch pool, once the last image is detected.
    void ReleaseScratch();

    double PeakThresh = 0.02;     // contrast of a keypoint's interpolated peak
    double EdgeThresh = 0.0005;   // smallest absolute curvature across the keypoint
    double OriHistThresh = 0.8;   // further orientations down to this share of the best
    int ExtraKeypoints = 0;       // non-zero: lighter blurs, more keypoints

private:
    KeypointSt* Search(ImageSt* base);
    void BuildLevels(ImageSt* base);
    void FindMaxMin();
    bool NotOnEdge(const ImageSt* dog, int row, int col) const;
    // A keypoint found, before it joins the run's keypoints.
    struct FoundKeypoint {
        double row, col, scale;
        float ori, peak;
        unsigned char descrip[DescriptorLength];
    };
    void InterpKeyPoint(int level, int row, int col, std::vector<FoundKeypoint>& found) const;
    void MakeKeypoint(const FoundKeypoint& found);

    CStoragePools& m_pools;
    CSiftBlur m_blur;
    int m_skipLevels = 2;
    int m_minLevel = 0;
    int m_levels = 0;
    ImageSt* m_dogs[MaxLevels] = {};
    LevelGradients m_gradients[MaxLevels];
    KeypointSt* m_keys = nullptr;
};
