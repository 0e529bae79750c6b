// The risk set of Cox regression: its running moment sums and the list of its members.
#pragma once
#include <algorithm>
#include <vector>

#include "data/num_sums.h"

// S0 = sum of r, S1 = sum of r x, S2 = sum of r x x' (lower triangle) over
// the subjects at risk, each with a compensation term. With plain sums the
// compensations stay 0; compensated sums keep the precision that the
// subtraction of leaving subjects from a large total would lose.
class CoxSums {
public:
    // order 0 keeps S0 only, 1 also S1, 2 also S2.
    CoxSums(int k, int order, bool plain) : k_(k), order_(order), plain_(plain) {
        if (order >= 1) s1_.assign(static_cast<size_t>(k), 0.0);
        if (order >= 2) s2_.assign(static_cast<size_t>(k) * k, 0.0);
        c1_ = s1_;
        c2_ = s2_;
    }
    void clear() {
        s0_ = c0_ = 0;
        std::fill(s1_.begin(), s1_.end(), 0.0);
        std::fill(c1_.begin(), c1_.end(), 0.0);
        std::fill(s2_.begin(), s2_.end(), 0.0);
        std::fill(c2_.begin(), c2_.end(), 0.0);
    }
    // Adds a (the signed r of a subject) with its covariates x.
    void add(double a, const double* x) {
        step(s0_, c0_, a);
        if (order_ == 0) return;
        for (int i = 0; i < k_; ++i) {
            const double ax = a * x[i];
            step(s1_[static_cast<size_t>(i)], c1_[static_cast<size_t>(i)], ax);
            if (order_ == 1) continue;
            double* s2 = s2_.data() + static_cast<size_t>(i) * k_;
            double* c2 = c2_.data() + static_cast<size_t>(i) * k_;
            for (int j = 0; j <= i; ++j) step(s2[j], c2[j], ax * x[j]);
        }
    }
    // Multiplies every sum by f: the risk set's scores taken relative to a
    // higher reference.
    void scale(double f) {
        s0_ *= f;
        c0_ *= f;
        for (auto* v : {&s1_, &c1_, &s2_, &c2_})
            for (double& x : *v) x *= f;
    }
    double s0() const { return s0_ + c0_; }
    // S1 (k) and, with order 2, S2 (k x k, lower triangle) with their
    // compensations.
    void moments(double* s1, double* s2) const {
        for (int i = 0; i < k_; ++i) {
            s1[i] = s1_[static_cast<size_t>(i)] + c1_[static_cast<size_t>(i)];
            if (order_ < 2) continue;
            for (int j = 0; j <= i; ++j) {
                const size_t at = static_cast<size_t>(i) * k_ + j;
                s2[at] = s2_[at] + c2_[at];
            }
        }
    }

private:
    void step(double& sum, double& comp, double a) const {
        if (plain_) {
            sum += a;
            return;
        }
        num_sum_add(&sum, &comp, a);
    }
    int k_;
    int order_;
    bool plain_;
    double s0_ = 0, c0_ = 0;
    std::vector<double> s1_, c1_, s2_, c2_;
};

// The members of the risk set as a doubly linked list over the sample
// positions: add pushes at the front, remove unlinks from anywhere.
class CoxRiskList {
public:
    explicit CoxRiskList(int n)
        : next_(static_cast<size_t>(n), -1), prev_(static_cast<size_t>(n), -1) {}
    void clear() {
        head_ = -1;
        size_ = 0;
    }
    void add(int s) {
        next_[static_cast<size_t>(s)] = head_;
        prev_[static_cast<size_t>(s)] = -1;
        if (head_ >= 0) prev_[static_cast<size_t>(head_)] = s;
        head_ = s;
        ++size_;
    }
    void remove(int s) {
        const int p = prev_[static_cast<size_t>(s)], q = next_[static_cast<size_t>(s)];
        if (p >= 0) next_[static_cast<size_t>(p)] = q;
        else head_ = q;
        if (q >= 0) prev_[static_cast<size_t>(q)] = p;
        --size_;
    }
    int head() const { return head_; }
    int next(int s) const { return next_[static_cast<size_t>(s)]; }
    int size() const { return size_; }

private:
    std::vector<int> next_, prev_;
    int head_ = -1;
    int size_ = 0;
};
