#pragma once

// Heights of a painted list's rows with their running sums (a Fenwick tree), so that a row's
// top, the row under a y and the total height cost O(log n) and appending a row or changing
// one height never walks the whole list.

#include <cstddef>
#include <vector>

class RowHeights
{
public:
    void clear();
    void append(int height);
    // Replaces every height at once, in linear time.
    void assign(std::vector<int> heights);
    void set(int row, int height);
    int size() const { return int(m_heights.size()); }
    int height(int row) const { return m_heights[std::size_t(row)]; }
    // Sum of the heights of the rows before `row` (row may equal size()).
    long long top(int row) const;
    long long total() const { return m_total; }
    // The row whose span holds y (clamped to the first and last row); -1 when empty.
    int rowAt(long long y) const;

private:
    void add(int row, int delta);

    std::vector<int> m_heights;
    std::vector<long long> m_tree;   // 1-based Fenwick tree over m_heights
    long long m_total = 0;
};
