/*
 * Keeps the row heights of a vertical list and answers where a row starts and which row lies under
 * a y. clear(), append() and assign() build heights, tree and total together; set() changes one
 * height and hands just the difference to add(). top() and rowAt() read the tree, which must hold
 * one more entry than there are rows once any exist.
 */
#include "ui/work/activity/row_heights.h"

void RowHeights::clear()
{
    m_heights.clear();
    m_tree.assign(1, 0);
    m_total = 0;
}

void RowHeights::append(int height)
{
    if (m_tree.empty())
        m_tree.assign(1, 0);
    m_heights.push_back(height);
    // The new node covers (i - lowbit(i), i]: its own height plus the sums of the rows before it
    // in that span.
    const long long i = (long long)m_heights.size();
    const long long from = i - (i & -i);
    // With rows of 10, 20 and 30, appending 40 gives i = 4 and from = 0, so the node stores 40 +
    // 60 - 0 = 100.
    m_tree.push_back(height + top(int(i - 1)) - top(int(from)));
    m_total += height;
}

void RowHeights::add(int row, int delta)
{
    for (std::size_t i = std::size_t(row) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void RowHeights::set(int row, int height)
{
    const int delta = height - m_heights[std::size_t(row)];
    if (delta == 0)
        return;
    m_heights[std::size_t(row)] = height;
    add(row, delta);
    m_total += delta;
}

long long RowHeights::top(int row) const
{
    long long sum = 0;
    for (std::size_t i = std::size_t(row); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

int RowHeights::rowAt(long long y) const
{
    const int n = size();
    if (n == 0)
        return -1;
    if (y <= 0)
        return 0;
    // Largest prefix whose sum stays <= y, walking the tree from its highest power of two.
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 <= std::size_t(n))
        step *= 2;
    long long rest = y;
    for (; step > 0; step /= 2) {
        // A prefix equal to y counts as passed: with heights 10 and 20, y = 10 gives row 1.
        if (pos + step <= std::size_t(n) && m_tree[pos + step] <= rest) {
            pos += step;
            rest -= m_tree[pos];
        }
    }
    return int(pos) < n ? int(pos) : n - 1;
}

void RowHeights::assign(std::vector<int> heights)
{
    m_heights = std::move(heights);
    const std::size_t n = m_heights.size();
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        m_total += m_heights[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}
