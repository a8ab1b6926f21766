#pragma once
// Which scans pairs join, directly or through others: parts that grow as pairs are taken.

#include <numeric>
#include <vector>

class ScanParts {
public:
    explicit ScanParts(int scans) : m_parent(static_cast<std::size_t>(scans))
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    bool Joined(int a, int b) { return Root(a) == Root(b); }
    void Join(int a, int b) { m_parent[Root(b)] = Root(a); }

private:
    int Root(int scan)
    {
        while (m_parent[scan] != scan)
            scan = m_parent[scan] = m_parent[m_parent[scan]];
        return scan;
    }
    std::vector<int> m_parent;
};
