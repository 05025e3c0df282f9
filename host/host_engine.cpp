/*
 * Forwards root widgets to the placer given at construction; with an empty placer they are
 * ignored.
 */
#include "host/host_engine.h"

HostEngine::HostEngine(RootPlacer placeRoot)
    : m_registry(m_pair.hostEnd()), m_placeRoot(std::move(placeRoot))
{
}

HostEngine::~HostEngine() = default;

void HostEngine::setRootWidget(QWidget *root)
{
    if (m_placeRoot)
        m_placeRoot(root);
}
