// SortFolderNames: four passes of an exchange sort whose comparison is not an ordering, so that the
// result is whatever exactly those exchanges give. Done literally, every pass costs n^2/2 steps;
// here each round is done in a few steps of a balanced tree instead, with the same result.
//
// One round of a pass (round i, the name at position i not skipped) carries a name from position
// i to the end: at each later position j it meets the name there and exchanges with it when that
// name beats it. The places where exchanges happen form a chain p0 = i < p1 < ... < pm, p(t+1)
// being the first place after p(t) whose name beats the name found at p(t). After the round the
// name from pm stands at i, and each other name of the chain stands one chain place further on
// (the one from p(t) at p(t+1)); nothing else moves. The rounds before i never touch positions
// below i again, so a round needs only the names from i on, the round's "rest".
//
// The rest is kept in an implicit treap (a balanced tree in list order) whose subtrees know their
// smallest name, whether they hold a key-word name, and whether each of their names beats the one
// before it. With these, the next place that beats a given name and the longest stretch of
// adjacent chain places are each found in one descent, and moving every name of such a stretch one
// place on is a split and a merge. A round therefore costs a few descents per stretch of the chain,
// instead of a visit to every later position. For names in listing order (what the scan gives)
// the chains have one or two stretches, and a pass costs n log n. Names in an order far from it
// (shuffled) make chains of many stretches; a sort that meets too many of them goes on with the
// plain exchanges, at the cost they always had. Few names go to the plain exchanges at once.
#include "core/folder_sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/scan.h"

namespace periscans {
namespace {

// Up to this many names the plain exchanges cost less than the tree.
constexpr size_t kPlainLimit = 1024;

// The words the passes look for, as bits.
enum : unsigned { kReleaseGold = 1, kRelease = 2, kIzone = 4, kZuvavuziz = 8, kGold = 16 };

struct Pass {
  unsigned key;
  unsigned skip;  // rounds whose name holds one of these words are skipped
};
constexpr Pass kPasses[] = {
    {kReleaseGold, 0},
    {kRelease, kGold},
    {kIzone, kGold | kRelease},
    {kZuvavuziz, kGold | kRelease | kIzone},
};

// A name as the passes see it: its place in byte order (equal names share it) and its words.
struct FolderKey {
  uint32_t rank = 0;
  unsigned words = 0;
  uint32_t index = 0;  // the name's place in the input
};

// True when `b`, met by the carried name `held`, is exchanged with it: `b` holds the pass's key
// word and `held` does not, or `b` sorts before `held` in byte order.
bool Beats(const FolderKey& b, const FolderKey& held, unsigned key) {
  return ((b.words & key) != 0 && (held.words & key) == 0) || b.rank < held.rank;
}

// The rounds of pass `pass` from round `first` on, exactly as the loops describe them.
void ExchangeRounds(std::vector<FolderKey>& items, const Pass& pass, size_t first) {
  const size_t n = items.size();
  for (size_t i = first; i < n; ++i) {
    if ((items[i].words & pass.skip) != 0) {
      continue;
    }
    FolderKey held = items[i];
    for (size_t j = i + 1; j < n; ++j) {
      if (Beats(items[j], held, pass.key)) {
        std::swap(held, items[j]);
      }
    }
    items[i] = held;
  }
}

// The rest of a round: an implicit treap over node numbers (-1 is no node).
class ChainTree {
 public:
  ChainTree(const std::vector<FolderKey>& items, unsigned key) : key_(key), nodes_(items.size()) {
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (size_t i = 0; i < items.size(); ++i) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      Node& node = nodes_[i];
      node.item = items[i];
      node.priority = static_cast<uint32_t>(seed >> 16);
      Pull(static_cast<int>(i));
    }
  }

  // A tree of all the items, in order.
  int Build() {
    // Built like a Cartesian tree, in one pass with a stack of the right spine.
    std::vector<int> spine;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const int x = static_cast<int>(i);
      int last = -1;
      while (!spine.empty() && nodes_[spine.back()].priority < nodes_[x].priority) {
        last = spine.back();
        spine.pop_back();
        Pull(last);
      }
      nodes_[x].left = last;
      if (!spine.empty()) {
        nodes_[spine.back()].right = x;
      }
      spine.push_back(x);
    }
    for (size_t k = spine.size(); k-- > 0;) {
      Pull(spine[k]);
    }
    return spine.empty() ? -1 : spine.front();
  }

  const FolderKey& Item(int x) const { return nodes_[x].item; }
  int Size(int x) const { return x < 0 ? 0 : nodes_[x].size; }
  // The first name of a non-empty tree.
  const FolderKey& Front(int t) const { return nodes_[nodes_[t].first].item; }

  // Splits `t` into its first `k` names and the rest.
  std::pair<int, int> Split(int t, int k) {
    if (t < 0) {
      return {-1, -1};
    }
    Node& node = nodes_[t];
    if (Size(node.left) >= k) {
      const auto [a, b] = Split(node.left, k);
      nodes_[t].left = b;
      Pull(t);
      return {a, t};
    }
    const auto [a, b] = Split(node.right, k - Size(node.left) - 1);
    nodes_[t].right = a;
    Pull(t);
    return {t, b};
  }

  int Merge(int a, int b) {
    if (a < 0) {
      return b;
    }
    if (b < 0) {
      return a;
    }
    if (nodes_[a].priority > nodes_[b].priority) {
      nodes_[a].right = Merge(nodes_[a].right, b);
      Pull(a);
      return a;
    }
    nodes_[b].left = Merge(a, nodes_[b].left);
    Pull(b);
    return b;
  }

  // How many names at the start of `t` form a stretch in which each beats the one before it.
  int StretchLength(int t) const {
    int count = 0;
    int prev = -1;  // the last name counted
    while (t >= 0) {
      const Node& node = nodes_[t];
      if (node.left >= 0) {
        const Node& left = nodes_[node.left];
        if (prev >= 0 && !BeatsNode(left.first, prev)) {
          return count;
        }
        if (!left.stretch) {
          t = node.left;  // the stretch ends inside the left subtree
          continue;
        }
        count += left.size;
        prev = left.last;
      }
      if (prev >= 0 && !BeatsNode(t, prev)) {
        return count;
      }
      ++count;
      prev = t;
      t = node.right;
    }
    return count;
  }

  // The position in `t` of the first name that beats `held`, or -1.
  int FirstBeating(int t, const FolderKey& held) const {
    const bool heldHasKey = (held.words & key_) != 0;
    const auto holds = [&](int x) {
      return x >= 0 && ((nodes_[x].hasKey && !heldHasKey) || nodes_[x].minRank < held.rank);
    };
    if (!holds(t)) {
      return -1;
    }
    int offset = 0;
    while (true) {
      const Node& node = nodes_[t];
      if (holds(node.left)) {
        t = node.left;
        continue;
      }
      if (Beats(node.item, held, key_)) {
        return offset + Size(node.left);
      }
      offset += Size(node.left) + 1;
      t = node.right;
    }
  }

  // The names of `t` in order.
  void Collect(int t, std::vector<FolderKey>& out) const {
    std::vector<int> stack;
    while (t >= 0 || !stack.empty()) {
      while (t >= 0) {
        stack.push_back(t);
        t = nodes_[t].left;
      }
      t = stack.back();
      stack.pop_back();
      out.push_back(nodes_[t].item);
      t = nodes_[t].right;
    }
  }

 private:
  struct Node {
    FolderKey item;
    uint32_t priority = 0;
    int left = -1, right = -1;
    int size = 1;
    uint32_t minRank = 0;  // smallest rank in the subtree
    bool hasKey = false;   // a name of the subtree holds the key word
    bool stretch = true;   // each name of the subtree beats the one before it
    int first = -1, last = -1;
  };

  bool BeatsNode(int b, int held) const { return Beats(nodes_[b].item, nodes_[held].item, key_); }

  void Pull(int x) {
    Node& node = nodes_[x];
    node.size = 1;
    node.minRank = node.item.rank;
    node.hasKey = (node.item.words & key_) != 0;
    node.stretch = true;
    node.first = x;
    node.last = x;
    if (node.left >= 0) {
      const Node& left = nodes_[node.left];
      node.size += left.size;
      node.minRank = std::min(node.minRank, left.minRank);
      node.hasKey = node.hasKey || left.hasKey;
      node.stretch = left.stretch && BeatsNode(x, left.last);
      node.first = left.first;
    }
    if (node.right >= 0) {
      const Node& right = nodes_[node.right];
      node.size += right.size;
      node.minRank = std::min(node.minRank, right.minRank);
      node.hasKey = node.hasKey || right.hasKey;
      node.stretch = node.stretch && right.stretch && BeatsNode(right.first, x);
      node.last = right.last;
    }
  }

  unsigned key_;
  std::vector<Node> nodes_;
};

// What the tree rounds of a sort have cost so far. Chains of many stretches mean a name order far
// from the listing's; the plain exchanges then do better.
struct Effort {
  int64_t rounds = 0;
  int64_t stretches = 0;
  bool TooMuch() const { return stretches > 16 * rounds + 4096; }
};

// One pass through the tree. When the effort has grown too large at the start of a round, returns
// false with the rounds done so far applied to `items` and their number in `*next`.
bool TreeRounds(std::vector<FolderKey>& items, const Pass& pass, Effort* effort, size_t* next) {
  const size_t n = items.size();
  ChainTree tree(items, pass.key);
  int rest = tree.Build();
  for (size_t i = 0; i < n; ++i) {
    if (effort->TooMuch()) {
      // Positions below i hold the rounds' results; the rest is in the tree, in order.
      items.resize(i);
      tree.Collect(rest, items);
      *next = i;
      return false;
    }
    if ((tree.Front(rest).words & pass.skip) != 0) {
      // A skipped round: the name stays where it is.
      const auto [head, tail] = tree.Split(rest, 1);
      items[i] = tree.Item(head);
      rest = tail;
      continue;
    }
    // The first stretch starts at position i: its names move one place on (the first to i + 1,
    // and so on), and its last one is carried further.
    const int length = tree.StretchLength(rest);
    int done = -1;  // the new rest, from its front
    int carried = -1;
    int after = -1;
    if (length == 1) {
      std::tie(carried, after) = tree.Split(rest, 1);
    } else {
      int stretch = -1;
      std::tie(stretch, after) = tree.Split(rest, length);
      std::tie(done, carried) = tree.Split(stretch, length - 1);
    }
    ++effort->rounds;
    while (true) {
      ++effort->stretches;
      const int at = tree.FirstBeating(after, tree.Item(carried));
      if (at < 0) {
        items[i] = tree.Item(carried);
        rest = tree.Merge(done, after);
        break;
      }
      const auto [passed, from] = tree.Split(after, at);
      const int more = tree.StretchLength(from);
      const auto [chain, beyond] = tree.Split(from, more);
      const auto [shifted, last] = tree.Split(chain, more - 1);
      // The carried name takes the stretch's first place; the stretch moves one place on.
      done = tree.Merge(tree.Merge(done, passed), tree.Merge(carried, shifted));
      carried = last;
      after = beyond;
    }
  }
  *next = n;
  return true;
}

}  // namespace

void SortFolderNames(std::vector<std::string>& names) {
  SortFolderNames(names, FolderSortMethod::kAuto);
}

void SortFolderNames(std::vector<std::string>& names, FolderSortMethod method) {
  const std::vector<uint32_t> order = FolderSortOrder(names, method);
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const uint32_t from : order) {
    sorted.push_back(std::move(names[from]));
  }
  names = std::move(sorted);
}

std::vector<uint32_t> FolderSortOrder(const std::vector<std::string>& names, FolderSortMethod method) {
  const size_t n = names.size();
  std::vector<FolderKey> items(n);
  {
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0U);
    // std::string compares its bytes as unsigned characters, a proper prefix first.
    std::sort(order.begin(), order.end(), [&names](uint32_t a, uint32_t b) { return names[a] < names[b]; });
    uint32_t rank = 0;
    for (size_t k = 0; k < n; ++k) {
      if (k > 0 && names[order[k]] != names[order[k - 1]]) {
        ++rank;
      }
      items[order[k]].rank = rank;
    }
  }
  const auto contains = [](std::string_view name, std::string_view word) {
    return name.find(word) != std::string_view::npos;
  };
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = names[i];
    items[i].words = (contains(name, "release-gold") ? kReleaseGold : 0U) |
                     (contains(name, "release") ? kRelease : 0U) | (contains(name, "izone") ? kIzone : 0U) |
                     (contains(name, "zuvavuziz") ? kZuvavuziz : 0U) | (contains(name, "gold") ? kGold : 0U);
    items[i].index = static_cast<uint32_t>(i);
  }

  Effort effort;
  // Few names are sorted fastest by the plain exchanges themselves.
  bool plain = method == FolderSortMethod::kPlain || (method == FolderSortMethod::kAuto && n <= kPlainLimit);
  for (const Pass& pass : kPasses) {
    size_t next = 0;
    if (plain || !TreeRounds(items, pass, &effort, &next)) {
      plain = true;
      ExchangeRounds(items, pass, next);
    }
  }

  std::vector<uint32_t> order;
  order.reserve(n);
  for (const FolderKey& item : items) {
    order.push_back(item.index);
  }
  return order;
}

}  // namespace periscans
