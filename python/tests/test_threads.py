"""Two threads calling at once get what one thread gets: each call has its
own callbacks and collector, and the library is started once."""

import threading

import vorudizo
from conftest import SAMPLES, sample_pages

ROUNDS = 3  # each thread goes over all sample pages this many times


def _all_pages():
    return [vorudizo.recognise_file(SAMPLES / name, direction) for name, direction in sample_pages()]


def _strip_times(pages):
    return [[(r.rect, r.status, r.lines, r.notices, r.image_changed) for r in p.regions] for p in pages]


def test_two_threads_at_once_equal_one():
    expected = _strip_times(_all_pages())
    barrier = threading.Barrier(2)
    got = [[], []]
    errors = []

    def work(slot):
        try:
            barrier.wait()
            for _ in range(ROUNDS):
                got[slot].append(_strip_times(_all_pages()))
        except BaseException as error:  # reported by the main thread
            errors.append(error)

    threads = [threading.Thread(target=work, args=(slot,)) for slot in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert got == [[expected] * ROUNDS] * 2


def test_one_page_shared_by_two_threads_takes_turns():
    # ruled.png changes under the first call (its rule is erased), so calls
    # that overlapped on one page would see half-erased pixels.
    page = vorudizo.Page.open(SAMPLES / "ruled.png")
    alone = vorudizo.Page.open(SAMPLES / "ruled.png")
    first, second = alone.recognise().lines, alone.recognise().lines
    barrier = threading.Barrier(2)
    results = []

    def work():
        barrier.wait()
        results.append(page.recognise().lines)

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(map(repr, results)) == sorted(map(repr, [first, second]))
