#pragma once
// CCamera: how one scan (or the rendered panorama) maps to the common frame. All
// of it is held as named parameters with a step and a free flag each, so that the
// bundle adjuster can vary exactly what the camera type allows; the derived
// matrices are cached by UpdateParams for everything that projects points.

#include <string>
#include <vector>

#include "Array.h"
#include "Matrix.h"

class CCamera {
public:
    std::string m_projection;
    std::vector<std::string> m_paramNames;
    std::vector<float> m_paramValues;
    std::vector<float> m_paramSteps;
    std::vector<bool> m_paramFree;
    std::vector<bool> m_paramDefaultFree;
    int m_nFree;
    bool m_planar;
    CMatrix<float> m_R;
    CMatrix<float> m_T;
    CMatrix<float> m_K;
    CMatrix<float> m_H;
    CMatrix<float> m_M;
    CMatrix<float> m_Rinv;
    CMatrix<float> m_Kinv;
    CMatrix<float> m_Hinv;
    CMatrix<float> m_Minv;

    CCamera();

    // Types: rectilinear, rotation, rotationf, planar, planarf, similarity,
    // euclidean, translation, spherical, cylindrical, fisheye, fisheyer.
    void Create(const std::string& type, float f, float cx, float cy, int size);
    void Create(const std::string& type);
    // For an image of size (rows, cols): 45 degrees across the larger side,
    // principal point at the image centre.
    void Create(const std::string& type, const CZMRArray<int>& size);

    void SetParam(const std::string& name, float value, float step, bool free);
    void SetParam(const std::string& name, float value);
    // A missing name is fatal: throws CEngineError after its message.
    float GetParam(const char* name) const;

    void UpdateParams();
    // delta: one value per free parameter, in steps.
    void Update(const CMatrix<float>& delta);
    // One copy per free parameter, moved by a hundredth of its step; delta gets
    // those moves in steps.
    void GetDerivCameras(std::vector<CCamera>& cameras, CZMRArray<float>& delta) const;

    void FixParam(const std::string& name);
    void FreeParam(const std::string& name);
    void SetDefaultFreeParams();
    void FixAllParams();
    void ScaleImage(float scale);
    void DumpParams() const;

    // points 2 x n (x = column, y = row) from rays 3 x n, and back.
    void Project(CMatrix<float>& points, const CMatrix<float>& rays) const;
    void ProjectInv(CMatrix<float>& rays, const CMatrix<float>& points) const;

private:
    int FindParam(const std::string& name) const;
    void SetFree(const std::string& name, bool free, const char* caller);
};
