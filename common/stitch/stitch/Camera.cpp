/*
 * A camera held as named parameters (focal length, centre, rotation vector, translation), each
 * with a value, a step and a free flag. The camera type sets which parameters are free and which
 * projection is used. UpdateParams rebuilds K, R, M, H, their inverses and m_nFree, and must
 * follow every change of a value or flag. Update applies an optimisation step, given in step
 * units, over the free parameters in list order. GetDerivCameras makes the perturbed copies that
 * the finite-difference Jacobian needs.
 */
#include "Camera.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

#include "EngineError.h"
#include "EngineLog.h"
#include "Geometry.h"
#include "Linalg.h"
#include "MatrixFun.h"
#include "Matrixf.h"

namespace {

constexpr int kParamCount = 9;
const char* const kParamNames[kParamCount] = {"f", "cx", "cy", "rx", "ry", "rz", "tx", "ty", "tz"};
enum { F, CX, CY, RX, RY, RZ, TX, TY, TZ };

struct CameraType {
    const char* name;
    const char* projection;
    bool planar;
    // One flag per parameter: true where the type lets optimisation move it.
    bool free[kParamCount];  // in the order of kParamNames
};

// Planar types put the document plane at unit distance (tz = 1).
const CameraType kCameraTypes[] = {
    {"rectilinear", "rectilinear", false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"rotation", "rectilinear", false, {0, 0, 0, 1, 1, 1, 0, 0, 0}},
    {"rotationf", "rectilinear", false, {1, 0, 0, 1, 1, 1, 0, 0, 0}},
    {"planar", "rectilinear", true, {0, 0, 0, 1, 1, 1, 1, 1, 1}},
    {"planarf", "rectilinear", true, {1, 0, 0, 1, 1, 1, 1, 1, 1}},
    {"similarity", "rectilinear", true, {1, 0, 0, 0, 0, 1, 1, 1, 0}},
    {"euclidean", "rectilinear", true, {0, 0, 0, 0, 0, 1, 1, 1, 0}},
    {"translation", "rectilinear", true, {0, 0, 0, 0, 0, 0, 1, 1, 0}},
    {"spherical", "spherical", false, {1, 0, 0, 1, 1, 1, 0, 0, 0}},
    {"cylindrical", "cylindrical", false, {1, 0, 0, 1, 1, 1, 0, 0, 0}},
    {"fisheye", "fisheye", false, {1, 0, 0, 1, 1, 1, 0, 0, 0}},
    {"fisheyer", "fisheyer", false, {1, 0, 0, 1, 1, 1, 0, 0, 0}},
};

const CameraType* FindCameraType(const std::string& name)
{
    for (const CameraType& type : kCameraTypes)
        if (name == type.name)
            return &type;
    return nullptr;
}

}  // namespace

CCamera::CCamera() : m_projection("none"), m_nFree(0), m_planar(false) {}

void CCamera::Create(const std::string& type, float f, float cx, float cy, int size)
{
    // The centre step is 1% of the larger image side: 6.4 pixels for a 640-pixel side.
    const float centreStep = static_cast<float>(0.01 * size);
    const float values[kParamCount] = {f, cx, cy, 0, 0, 0, 0, 0, 0};
    const float steps[kParamCount] = {static_cast<float>(0.01 * f), centreStep, centreStep,
                                      0.03141593f, 0.03141593f, 0.03141593f,
                                      0.01f, 0.01f, 0.01f};
    for (int i = 0; i < kParamCount; ++i)
        SetParam(kParamNames[i], values[i], steps[i], false);
    m_planar = false;
    m_projection = "rectilinear";

    const CameraType* settings = FindCameraType(type);
    if (settings == nullptr) {
        EngineLogStream() << "CCamera::Create() - error type " << type << " unknown\n";
    } else {
        for (int i = 0; i < kParamCount; ++i) {
            const float value = (i == TZ && settings->planar) ? 1.0f : values[i];
            // This pass also resets each parameter's default free flag, which SetDefaultFreeParams
            // restores later.
            SetParam(kParamNames[i], value, steps[i], settings->free[i]);
        }
        m_planar = settings->planar;
        m_projection = settings->projection;
    }
    UpdateParams();
}

void CCamera::Create(const std::string& type) { Create(type, 1.0f, 0.0f, 0.0f, 1); }

void CCamera::Create(const std::string& type, const CZMRArray<int>& size)
{
    if (size.nData() < 2)
        throw CEngineError("CCamera::Create() needs an image size of rows and columns");
    const int rows = size[0], cols = size[1];
    const int larger = std::max(rows, cols);
    const float f = static_cast<float>(larger / (2 * std::tan(0.39269909262657166)));
    // The centre is the middle pixel: for 480 rows and 640 columns, cx = 319.5 and cy = 239.5.
    Create(type, f, (cols - 1) / 2.0f, (rows - 1) / 2.0f, larger);
}

int CCamera::FindParam(const std::string& name) const
{
    for (size_t i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

void CCamera::SetParam(const std::string& name, float value, float step, bool free)
{
    const int i = FindParam(name);
    // A parameter that does not exist yet is appended, so the list order is the order of first
    // use.
    if (i < 0) {
        m_paramNames.push_back(name);
        m_paramValues.push_back(value);
        m_paramSteps.push_back(step);
        m_paramFree.push_back(free);
        m_paramDefaultFree.push_back(free);
        return;
    }
    m_paramValues[i] = value;
    m_paramSteps[i] = step;
    m_paramFree[i] = free;
    m_paramDefaultFree[i] = free;
}

void CCamera::SetParam(const std::string& name, float value)
{
    const int i = FindParam(name);
    if (i < 0) {
        EngineLogStream() << "SetParam() -- parameter " << name << " not present!\n";
        return;
    }
    m_paramValues[i] = value;
}

float CCamera::GetParam(const char* name) const
{
    const int i = FindParam(name);
    if (i < 0) {
        EngineLogStream() << "CParameter::Getf() -- parameter " << name << " not found\n";
        throw CEngineError(std::string("Camera parameter ") + name + " not found");
    }
    return m_paramValues[i];
}

void CCamera::UpdateParams()
{
    const float f = GetParam("f"), cx = GetParam("cx"), cy = GetParam("cy");
    m_K = MakeK(f, cx, cy);
    m_Kinv = MakeKinv(f, cx, cy);

    CMatrix<float> rotation(3, 1);
    rotation(0, 0) = GetParam("rx");
    rotation(1, 0) = GetParam("ry");
    rotation(2, 0) = GetParam("rz");
    m_R = VectorRotation(rotation);
    Transpose(m_Rinv, m_R);

    m_T.Create(3, 1);
    m_T(0, 0) = GetParam("tx");
    m_T(1, 0) = GetParam("ty");
    m_T(2, 0) = GetParam("tz");

    // A planar M takes R's first two columns and T as its third, so a plane point (u, v, 1) maps
    // to R(u, v, 0) + T.
    if (m_planar) {
        m_M = Matrix3x3({m_R(0, 0), m_R(0, 1), m_T(0, 0),
                         m_R(1, 0), m_R(1, 1), m_T(1, 0),
                         m_R(2, 0), m_R(2, 1), m_T(2, 0)});
        m_Minv = Inverse3x3(m_M);
    } else {
        m_M = m_R;
        m_Minv = m_Rinv;
    }
    // H = K M maps into the image and Hinv maps back.
    Multiply(m_H, m_K, m_M);
    Multiply(m_Hinv, m_Minv, m_Kinv);

    // m_nFree is counted only here, so it stays stale after any flag change until UpdateParams
    // runs.
    m_nFree = static_cast<int>(std::count(m_paramFree.begin(), m_paramFree.end(), true));
}

void CCamera::Update(const CMatrix<float>& delta)
{
    int k = 0;
    for (size_t i = 0; i < m_paramValues.size(); ++i) {
        if (!m_paramFree[i])
            continue;
        if (k >= delta.nData())
            throw CEngineError("CCamera::Update() - fewer steps than free parameters");
        // Values move by delta times step: a delta of 2 on a step of 0.01 moves tx by 0.02.
        m_paramValues[i] += delta[k++] * m_paramSteps[i];
    }
    UpdateParams();
}

void CCamera::GetDerivCameras(std::vector<CCamera>& cameras, CZMRArray<float>& delta) const
{
    const int nFree = static_cast<int>(std::count(m_paramFree.begin(), m_paramFree.end(), true));
    cameras.assign(nFree, *this);
    delta.Create(nFree);
    int k = 0;
    for (size_t i = 0; i < m_paramValues.size(); ++i) {
        if (!m_paramFree[i])
            continue;
        const float step = m_paramSteps[i];
        // Each copy moves one free parameter by 1% of its step, and delta records that move in
        // steps, which is 0.01.
        const float h = 0.01f * step;
        cameras[k].m_paramValues[i] += h;
        cameras[k].UpdateParams();
        delta[k] = h / step;
        ++k;
    }
}

void CCamera::SetFree(const std::string& name, bool free, const char* caller)
{
    const int i = FindParam(name);
    if (i < 0)
        EngineLogStream() << caller << "() -- parameter " << name << " not present!\n";
    else
        m_paramFree[i] = free;
    // This runs even when the name is missing, which refreshes m_nFree and the matrices.
    UpdateParams();
}

void CCamera::FixParam(const std::string& name) { SetFree(name, false, "FixParam"); }

void CCamera::FreeParam(const std::string& name) { SetFree(name, true, "FreeParam"); }

void CCamera::SetDefaultFreeParams()
{
    m_paramFree = m_paramDefaultFree;
    UpdateParams();
}

void CCamera::FixAllParams()
{
    std::fill(m_paramFree.begin(), m_paramFree.end(), false);
    UpdateParams();
}

void CCamera::ScaleImage(float scale)
{
    // f, cx and cy scale together, which keeps the camera consistent with an image resized by the
    // same factor.
    for (const char* name : {"f", "cx", "cy"})
        SetParam(name, GetParam(name) * scale);
    UpdateParams();
}

void CCamera::DumpParams() const
{
    std::ostringstream out;
    // The classic locale keeps digit grouping and locale-specific decimal marks out of the logged
    // numbers.
    out.imbue(std::locale::classic());
    for (size_t i = 0; i < m_paramNames.size(); ++i)
        out << m_paramNames[i] << m_paramValues[i] << m_paramSteps[i] << (m_paramFree[i] ? 1 : 0) << "\n";
    EngineLogStream() << out.str();
}
