#pragma once
// The engine stages that report progress, in the order a stitch runs them.

enum EStitchingStage {
    eStageFeatures = 0,      // features of an image
    eStageMatching = 1,      // candidate matching of an image
    eStageRansac = 2,        // RANSAC of an image
    eStageBundleImage = 3,   // adding an image in bundle adjustment
    eStageBundleFinal = 4,   // the final joint bundle adjustment
    eStageRenderImage = 5,   // rendering an image
    eStageBlendBand = 6,     // blending a band
    eStageOptimise = 7       // progress inside an optimisation iteration
};
