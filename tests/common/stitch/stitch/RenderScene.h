#pragma once
// Small stitch scenes for the renderer's flow tests: scans written as raw float
// files into a folder of their own, each with a planar camera that places it at a
// pixel offset on one page.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArrayIO.h"
#include "Camera.h"
#include "CameraTransfer.h"
#include "ImageFile.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "RenderFixtures.h"
#include "TempFolder.h"

// A smooth page with some texture: every band in 10 .. 250.
inline float PagePattern(float row, float col, int band)
{
    return 60.0f + 0.3f * row + 0.2f * col + 10.0f * band +
           static_cast<float>(20.0 * std::sin(2 * 3.141592653589793 * col / 64) *
                              std::cos(2 * 3.141592653589793 * row / 80));
}

class RenderScene : public testing::Test {
protected:
    void SetUp() override
    {
        m_temp = std::make_unique<CTempFolder>("render_scene");
        m_dir = m_temp->path();
        m_status.Create(&m_dialog, nullptr);
    }

    void TearDown() override
    {
        m_scans.clear();
        m_temp.reset();
    }

    // A scan whose pixel (r, c) shows page point (r + dy, c + dx), filled by value.
    void AddScan(int rows, int cols, float dx, float dy,
                 const std::function<float(float, float, int)>& value = PagePattern, int bands = 3)
    {
        ZMR::CImage<float> pixels(rows, cols, bands);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                for (int k = 0; k < bands; ++k)
                    pixels(r, c, k) = value(r + dy, c + dx, k);
        const std::string path = (m_dir / ("scan" + std::to_string(m_cameras.size()) + ".im")).string();
        Write<float>(pixels, path);
        AddScanFile(path, rows, cols, dx, dy);
        // Known, as the matcher leaves it.
        m_sizes.back() = Size(rows, cols, bands);
        m_scans.back().m_sizes[0] = m_sizes.back();
    }

    // A scan whose size has not been read yet.
    void AddScanFile(const std::string& path, int rows, int cols, float dx, float dy)
    {
        CCamera camera = Moved(rows, cols, 0, 0);
        const float f = camera.GetParam("f");
        camera.SetParam("tx", -dx / f);
        camera.SetParam("ty", -dy / f);
        camera.UpdateParams();
        m_cameras.push_back(camera);
        m_paths.push_back(path);
        m_sizes.emplace_back();
        m_scans.resize(m_paths.size());
        for (std::size_t i = 0; i < m_paths.size(); ++i) {
            m_scans[i].Create(m_paths[i]);
            m_scans[i].m_sizes[0] = m_sizes[i];
        }
    }

    // Renders every scan with the given parameters over the defaults.
    ZMR::CImage<unsigned char> Render(const CParameter& params, CRender& render, std::string* log = nullptr)
    {
        CParameter given = params;
        if (!given.Exists("resultsDir"))
            given.Set("resultsDir", (m_dir / "").string());
        if (!given.Exists("writeToFile"))
            given.Set("writeToFile", false);
        render.Create(given);
        ZMR::CImage<unsigned char> out;
        testing::internal::CaptureStderr();
        try {
            render.Render(out, m_renderCam, m_scans, m_cameras, Flags(std::vector<int>(m_cameras.size(), 1)), false,
                          m_status);
        } catch (...) {
            testing::internal::GetCapturedStderr();
            throw;
        }
        const std::string text = testing::internal::GetCapturedStderr();
        if (log != nullptr)
            *log = text;
        return out;
    }

    ZMR::CImage<unsigned char> Render(const CParameter& params, std::string* log = nullptr)
    {
        CRender render;
        return Render(params, render, log);
    }

    // The page position (row, col) that output pixel (r, c) shows.
    void PagePosition(float& row, float& col, int r, int c) const
    {
        CMatrix<float> point(2, 1), moved;
        point(0, 0) = static_cast<float>(c);
        point(1, 0) = static_cast<float>(r);
        CCamera page = m_cameras[0];
        page.SetParam("tx", 0.0f);
        page.SetParam("ty", 0.0f);
        page.UpdateParams();
        Transfer(moved, page, point, m_renderCam);
        col = moved(0, 0);
        row = moved(1, 0);
    }

    std::unique_ptr<CTempFolder> m_temp;
    std::filesystem::path m_dir;
    std::vector<std::string> m_paths;
    std::vector<CZMRArray<int>> m_sizes;
    std::vector<CImageFile<float>> m_scans;
    std::vector<CCamera> m_cameras;
    CCamera m_renderCam;
    CStatusDlg m_dialog;
    CPanoramaStatus m_status;
};
