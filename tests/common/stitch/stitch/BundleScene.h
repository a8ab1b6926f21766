#pragma once
// Synthetic matcher output for the bundle adjustment tests: euclidean (or
// similarity) cameras of known pose looking at random points of a flat page, each
// point's projections (with Gaussian noise) linked into a track. Image files carry
// only their size.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "BundleMatches.h"
#include "Camera.h"
#include "CameraTransfer.h"
#include "ImageFile.h"

struct ScenePose {
    float rz, tx, ty;
    float scale = 1.0f;  // other than 1: a similarity camera, its focal length scaled
};

struct BundleScene {
    static constexpr int kRows = 300, kCols = 400;

    std::vector<CCamera> truth;
    std::vector<CImageFile<float>> files;
    InterestPoints points;  // (row, column), as the matcher stores them
    std::vector<Track> tracks;
    VisibilityLists visible;
    CMatrix<int> counts;
    ComponentList components;

    int nImages() const { return static_cast<int>(truth.size()); }
    BundleMatches Matches() const { return {nImages(), counts, tracks, visible, points, components}; }
};

inline CZMRArray<int> SceneImageSize()
{
    CZMRArray<int> size(3);
    size[0] = BundleScene::kRows;
    size[1] = BundleScene::kCols;
    size[2] = 3;
    return size;
}

// The camera the adjuster gives its first image, moved to a pose.
inline CCamera SceneCamera(const ScenePose& pose)
{
    CCamera camera;
    camera.Create(pose.scale == 1.0f ? "euclidean" : "similarity", SceneImageSize());
    camera.SetParam("f", camera.GetParam("f") * pose.scale);
    camera.SetParam("rz", pose.rz);
    camera.SetParam("tx", pose.tx);
    camera.SetParam("ty", pose.ty);
    camera.UpdateParams();
    return camera;
}

// Page points spread over the union of the views; a point seen by two or more
// images becomes a track; counts(a, b) and counts(b, a) both count the tracks
// that a and b share; one group of every image.
inline BundleScene MakeScene(const std::vector<ScenePose>& poses, float noise, unsigned seed, int nPoints = 400)
{
    BundleScene scene;
    const int n = static_cast<int>(poses.size());
    for (const ScenePose& pose : poses)
        scene.truth.push_back(SceneCamera(pose));
    scene.files.resize(n);
    for (int i = 0; i < n; ++i) {
        scene.files[i].m_filenames = {"scan" + std::to_string(i) + ".jpg"};
        scene.files[i].m_sizes = {SceneImageSize()};
    }

    // Bounds of the page seen by any image: corners carried onto the page.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const CCamera& camera : scene.truth)
        for (float x : {0.0f, BundleScene::kCols - 1.0f})
            for (float y : {0.0f, BundleScene::kRows - 1.0f}) {
                float page[3];
                for (int r = 0; r < 3; ++r)
                    page[r] = camera.m_Hinv(r, 0) * x + camera.m_Hinv(r, 1) * y + camera.m_Hinv(r, 2);
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], page[k] / page[2]);
                    hi[k] = std::max(hi[k], page[k] / page[2]);
                }
            }

    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> gauss(0.0f, noise);
    std::vector<std::vector<float>> rows(n), cols(n);
    scene.counts.Create(n, n);
    scene.visible.resize(n);
    for (int p = 0; p < nPoints; ++p) {
        const float page[3] = {lo[0] + (hi[0] - lo[0]) * unit(random), lo[1] + (hi[1] - lo[1]) * unit(random), 1};
        Track track;
        for (int i = 0; i < n; ++i) {
            const CCamera& camera = scene.truth[i];
            float image[3];
            for (int r = 0; r < 3; ++r)
                image[r] = camera.m_H(r, 0) * page[0] + camera.m_H(r, 1) * page[1] + camera.m_H(r, 2) * page[2];
            const float x = image[0] / image[2], y = image[1] / image[2];
            if (x < 2 || y < 2 || x > BundleScene::kCols - 3 || y > BundleScene::kRows - 3)
                continue;
            CMatrix<int> observation(2, 1);
            observation[0] = i;
            observation[1] = static_cast<int>(rows[i].size());
            rows[i].push_back(y + gauss(random));
            cols[i].push_back(x + gauss(random));
            track.push_back(observation);
        }
        if (track.size() < 2) {
            for (const CMatrix<int>& observation : track) {
                rows[observation[0]].pop_back();
                cols[observation[0]].pop_back();
            }
            continue;
        }
        const int t = static_cast<int>(scene.tracks.size());
        for (const CMatrix<int>& a : track) {
            CMatrix<int> seen(2, 1);
            seen[0] = t;
            seen[1] = a[1];
            scene.visible[a[0]].push_back(seen);
            for (const CMatrix<int>& b : track)
                if (a[0] != b[0])
                    ++scene.counts(a[0], b[0]);
        }
        scene.tracks.push_back(track);
    }

    for (int i = 0; i < n; ++i) {
        CMatrix<float> m(2, static_cast<int>(rows[i].size()));
        for (int c = 0; c < m.nCols(); ++c) {
            m(0, c) = rows[i][c];
            m(1, c) = cols[i][c];
        }
        scene.points.push_back(m);
    }
    std::vector<int> all;
    for (int i = 0; i < n; ++i)
        all.push_back(i);
    scene.components = {all};
    return scene;
}

// Where camera `to` sees the point that camera `from` sees at (x, y).
inline void TransferPoint(float out[2], const CCamera& to, const CCamera& from, float x, float y)
{
    const float point[2] = {x, y};
    CameraTransfer(to, from).Apply(out, point);
}

// Largest distance, over the image corners and centre, between where two camera
// pairs move the same point: 0 when the pairs place the images alike.
inline float RelativePlacementError(const CCamera& to, const CCamera& from, const CCamera& trueTo,
                                    const CCamera& trueFrom)
{
    float worst = 0;
    for (float x : {0.0f, 199.5f, BundleScene::kCols - 1.0f})
        for (float y : {0.0f, 149.5f, BundleScene::kRows - 1.0f}) {
            float a[2], b[2];
            TransferPoint(a, to, from, x, y);
            TransferPoint(b, trueTo, trueFrom, x, y);
            worst = std::max(worst, std::hypot(a[0] - b[0], a[1] - b[1]));
        }
    return worst;
}
