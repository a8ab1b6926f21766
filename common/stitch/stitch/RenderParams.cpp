/*
 * Holds a renderer's settings: the constructor fills the parameter set with defaults, Create lays
 * the caller's parameters over them and caches two of them, and OutputScaleSetting reads the
 * output scale through GetInRange with bounds 0.001 and 100.
 */
#include "Render.h"

#include "ImageFile.h"

CRender::CRender() : m_writeToFile(false)
{
    // The order here is the order of the set and of its Dump.
    m_params.Set("geom", "rectilinear");
    m_params.Set("width", 1024);
    m_params.Set("height", 1024);
    m_params.Set("scale", 1.0f);
    m_params.Set("sizeSelector", "scale");
    m_params.Set("crop", false);
    m_params.Set("sampling", "bilinear");
    m_params.Set("blending", "linear");
    m_params.Set("minimiseMemory", true);
    m_params.Set("nBlendingBands", 2);
    m_params.Set("blendSigma", 3.0f);
    m_params.Set("blockSize", 2048);
    m_params.Set("gravityAxis", "Y");
    m_params.Set("renderCam", "auto");
    m_params.Set("centreImage", "auto");
    m_params.Set("renderCamIsFixed", false);
    m_params.Set("renderEachIteration", false);
    m_params.Set("renderEachImage", false);
    m_params.Set("cameraBegin", 0);
    m_params.Set("cameraEnd", 0);

    // Every renderer numbers its temporary files from 1.
    imfilen = 1;
}

CRender::~CRender() = default;

float OutputScaleSetting(const CParameter& renderParams)
{
    return static_cast<float>(renderParams.GetInRange("scale", 0.001, 100));
}

// Call this before relying on m_writeToFile or m_resultsDir. Both are read only here, after the
// caller's set is applied, and the constructor gives neither a default.
void CRender::Create(const CParameter& params)
{
    m_params.Set(params);
    m_writeToFile = m_params.Getb("writeToFile");
    m_resultsDir = m_params.Gets("resultsDir");
}
