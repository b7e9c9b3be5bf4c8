/*
 * Keeps the level singleton pointer and files each built spline of the level file under its role.
 */
#include "Level/PLevel.h"

#include "Level/PLevelFile.h"
#include "Level/PLevelLayout.h"

CPLevel* CPLevel::s_instance = nullptr;

CPLevel::CPLevel() {
    s_instance = this;
}

CPLevel::~CPLevel() {
    s_instance = nullptr;
}

CPLevel* CPLevel::GetInstance() {
    return s_instance;
}

void CPLevel::BuildSplines(const CPLevelFileData& file) {
    for (const CPLevelSplineRecord& record : file.splines) {
        CPRef<CPSpline> spline(new CPSpline());
        // A spline whose Build fails is filed anyway, with no segments and a length of 0.
        spline->Build(record);
        switch (CPLevelLayout::GetSplineRole(record.name)) {
        case CPLevelLayout::ESplineRole::PATH:
            m_currentPathSpline = spline;
            m_pathSpline = spline;
            break;
        case CPLevelLayout::ESplineRole::CENTRE_PATH: m_centrePathSpline = spline; break;
        case CPLevelLayout::ESplineRole::RIGHT: m_rightSpline = spline; break;
        case CPLevelLayout::ESplineRole::IGNORED: break;
        }
    }
    // Leaves the current path spline equal to the path spline, and empty when the file had none.
    m_currentPathSpline = m_pathSpline;
}

float CPLevel::GetPlayerCarSpeed() const {
    // No player car exists yet.
    return 0.0f;
}
