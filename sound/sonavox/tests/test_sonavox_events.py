# SPDX-License-Identifier: MIT
"""Module playback and instrument events: order, delivery at update(), dropping."""

import re
import sys
import time
import weakref

import pytest

from redhill_support.processes import run_python
from sonavox_support import (KEPT_EVENTS, MIX_AHEAD_SECONDS, REPORTED, ROW_SECONDS, numbered, pump, wait_until,
                             write_numbered_song, write_song)


def test_order_list_length_position_and_jumps(system, tmp_path):
    sound = system.createSound(write_song(tmp_path / "orders.xm", [1] + [0] * 15, orders=17, tempo=2, bpm=250))
    assert sound.getMaxOrder() == 17
    assert sound.getOrder() == 0
    sound.play()
    assert wait_until(lambda: sound.getOrder() >= 2), "the song's order does not advance"
    sound.setOrder(12)
    assert wait_until(lambda: sound.getOrder() in (12, 13), timeout=2)
    sound.setOrder(5)
    assert wait_until(lambda: sound.getOrder() in (5, 6), timeout=2)


def test_events_reach_the_callable_in_order_as_small_ints(system, scale_song):
    received = []
    sound = system.createSound(scale_song)
    sound.setInstCallback(received.append)
    sound.play()
    assert pump(system, received, 12)
    assert received[:12] == [0, 1, 2, 3, 4] * 2 + [0, 1]
    assert all(type(value) is int for value in received)


def test_only_instruments_0_to_29_are_reported(system, tmp_path):
    # Rows play instruments 29..32 (1-based): 28 and 29 are reported, 30 and 31 never.
    song = write_song(tmp_path / "many.xm", [29, 30, 31, 32], orders=40)
    received = []
    sound = system.createSound(song)
    sound.setInstCallback(received.append)
    sound.play()
    assert pump(system, received, 6)
    time.sleep(8 * ROW_SECONDS)
    system.update()
    assert received[:6] == [28, 29] * 3 and set(received) == {28, 29}


def test_events_of_two_modules_interleave_each_in_order(system, tmp_path):
    first = write_song(tmp_path / "first.xm", [1, 2, 3], orders=60)
    second = write_song(tmp_path / "second.xm", [4, 5], orders=60)
    received = []
    a, b = system.createSound(first), system.createSound(second)
    a.setInstCallback(lambda value: received.append(("a", value)))
    b.setInstCallback(lambda value: received.append(("b", value)))
    a.play()
    b.play()
    assert pump(system, received, 30)
    of = lambda name: [v for n, v in received if n == name]  # noqa: E731
    assert of("a")[:9] == [0, 1, 2] * 3
    assert of("b")[:8] == [3, 4] * 4
    names = "".join(n for n, _ in received[:30])
    assert "ab" in names and "ba" in names


def test_replacing_the_callable_releases_the_old_one(system, scale_song):
    class Recorder:
        def __init__(self):
            self.values = []

        def __call__(self, value):
            self.values.append(value)

    old, new = Recorder(), Recorder()
    old_ref = weakref.ref(old)
    sound = system.createSound(scale_song)
    sound.setInstCallback(old)
    sound.setInstCallback(new)
    del old
    assert old_ref() is None
    sound.play()
    assert pump(system, new.values, 3)


def test_events_of_a_module_without_callable_are_dropped_at_update(system, scale_song):
    received = []
    sound = system.createSound(scale_song)
    sound.play()
    time.sleep(10 * ROW_SECONDS)
    sound.stop()
    time.sleep(MIX_AHEAD_SECONDS)  # every event recorded is heard by now
    system.update()
    sound.setInstCallback(received.append)
    system.update()
    assert received == []


def test_events_wait_in_the_queue_until_update(system, scale_song):
    received = []
    sound = system.createSound(scale_song)
    sound.play()
    time.sleep(10 * ROW_SECONDS)
    sound.stop()
    sound.setInstCallback(received.append)
    system.update()
    assert received[:5] == [0, 1, 2, 3, 4]


def test_raising_callable_leaves_update_and_later_events_wait(system, scale_song):
    class Stop(Exception):
        pass

    received = []

    def first_raises(value):
        received.append(value)
        if len(received) == 1:
            raise Stop(value)

    sound = system.createSound(scale_song)
    sound.setInstCallback(first_raises)
    sound.play()
    time.sleep(12 * ROW_SECONDS)
    sound.stop()
    with pytest.raises(Stop):
        system.update()
    assert received == [0]
    system.update()
    assert received[:6] == [0, 1, 2, 3, 4, 0]


@pytest.mark.parametrize("stored", [None, 5, "text"])
def test_non_callable_raises_type_error_at_delivery(system, scale_song, stored):
    sound = system.createSound(scale_song)
    sound.setInstCallback(stored)
    sound.play()
    time.sleep(4 * ROW_SECONDS)
    with pytest.raises(TypeError):
        system.update()


def test_dropping_the_last_holder_forgets_the_callable_and_its_events(system, scale_song):
    received = []
    callback = received.append
    callback_ref = weakref.ref(callback)
    sound = system.createSound(scale_song)
    sound.setInstCallback(callback)
    del callback
    sound.play()
    time.sleep(10 * ROW_SECONDS)
    del sound
    assert callback_ref() is None
    system.update()
    assert received == []


def test_callable_may_drop_its_own_module_during_delivery(system, scale_song):
    holder = {"sound": system.createSound(scale_song)}
    received = []

    def drop(value):
        received.append(value)
        holder.pop("sound", None)

    holder["sound"].setInstCallback(drop)
    holder["sound"].play()
    time.sleep(10 * ROW_SECONDS)
    system.update()
    assert received == [0]


def test_events_are_delivered_once_heard_in_order(system, load_song, tmp_path):
    # One note at the start of each 50 ms order: the silent output records it 100 ms before
    # it is heard, and the order heard when its event arrives is the order of the note or later.
    sound = load_song(write_numbered_song(tmp_path / "orders.xm", orders=REPORTED, tempo=5))
    delivered = []
    sound.setInstCallback(lambda instrument: delivered.append((instrument, sound.getOrder())))
    sound.play()
    assert wait_until(lambda: system.update() or len(delivered) >= REPORTED, step=0.001)
    assert [instrument for instrument, _ in delivered] == numbered(REPORTED)
    early = [(instrument, order) for instrument, order in delivered if order < instrument]
    assert early == [], "(event, order heard at its delivery) before the note was heard"


def test_rows_shorter_than_a_mixing_block_each_report_their_note(system, load_song, tmp_path):
    # 256 rows of 3.75 ms, 120 frames at 32 kHz: the modern tempo mode at 16 rows a beat and
    # 1000 BPM, which the silent output mixes in blocks of 256 frames.
    sound = load_song(write_numbered_song(tmp_path / "short.xm", orders=4, rows=64, tempo=3, bpm=1000,
                                          tempo_mode="modern", rows_per_beat=16))
    delivered = []
    sound.setInstCallback(delivered.append)
    sound.play()
    time.sleep(256 * 0.00375 + MIX_AHEAD_SECONDS)
    system.update()
    assert delivered == numbered(256)


@pytest.mark.parametrize("move", ["stop", "setOrder"])
def test_events_of_notes_mixed_ahead_and_never_heard_are_dropped(system, load_song, tmp_path, move):
    # Note k is heard at the start of order k (10 ms each); the silent output records about ten
    # of them ahead of the listener. A stop or a move drops those unheard notes: what is
    # delivered is every note heard up to the call, then, after a move, those of order 200 on.
    sound = load_song(write_numbered_song(tmp_path / "dense.xm", orders=250))
    delivered = []
    sound.setInstCallback(delivered.append)
    sound.play()
    time.sleep(0.3)
    heard = sound.getOrder() + 1  # notes 0 .. heard - 1; one more if a row starts meanwhile
    if move == "stop":
        sound.stop()
    else:
        sound.setOrder(200)
    time.sleep(MIX_AHEAD_SECONDS + 0.1)
    system.update()
    assert delivered in ([*numbered(n), *numbered(len(delivered) - n, first=200)] for n in (heard, heard + 1)), \
        f"{heard} notes heard before the {move}, delivered {delivered}"


def test_update_with_a_slow_callable_returns_with_what_was_heard_at_its_start(system, load_song, tmp_path):
    # Event k is heard at the start of order k (10 ms each); the callable takes 20 ms. One
    # update() delivers what was heard when it started: up to the order heard at its first call.
    sound = load_song(write_numbered_song(tmp_path / "dense.xm", orders=250))
    delivered, first_call_order = [], []

    def slow(instrument):
        if not first_call_order:
            first_call_order.append(sound.getOrder())
        delivered.append(instrument)
        time.sleep(0.02)

    sound.setInstCallback(slow)
    sound.play()
    time.sleep(0.3)
    order_before = sound.getOrder()
    system.update()
    assert delivered == numbered(len(delivered))
    assert order_before <= len(delivered) - 1 <= first_call_order[0]


def test_a_script_that_never_updates_keeps_the_newest_events_and_counts_the_rest(tmp_path):
    # 32 notes a row, 10 ms a row: far more than are kept, in two seconds.
    total = 7 * 30 * 32
    song = write_numbered_song(tmp_path / "busy.xm", orders=7, rows=30, channels=32)
    result = run_python(NEVER_UPDATES_SCRIPT, song, total - KEPT_EVENTS, MIX_AHEAD_SECONDS)
    assert result.returncode == 0, result.stderr
    dropped, delivered = re.search(r"dropped (\d+) delivered (.*)", result.stderr).groups()
    assert int(dropped) == total - KEPT_EVENTS
    assert [int(v) for v in delivered.split()] == numbered(KEPT_EVENTS, first=total - KEPT_EVENTS)


NEVER_UPDATES_SCRIPT = """
import sys, time, sonavox
song, dropped, mix_ahead = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
system = sonavox.System(False)
sound = system.createSound(song)
delivered = []
sound.setInstCallback(delivered.append)
before = system.droppedEvents()
sound.play()
deadline = time.monotonic() + 60
while system.droppedEvents() < dropped and time.monotonic() < deadline:
    time.sleep(0.05)
time.sleep(mix_ahead)
system.update()
sys.stderr.write("dropped %d delivered %s\\n" % (system.droppedEvents() - before, " ".join(map(str, delivered))))
"""


def test_mixing_goes_on_while_a_callable_holds_the_interpreter(system, load_song, tmp_path):
    # The first callable call holds the interpreter for a second. The silent output's position
    # never passes what was mixed: it moves on only if the mixing thread records its 8 events
    # a 10 ms order without waiting for Python. Nothing recorded meanwhile is lost.
    orders, channels = 250, 8
    sound = load_song(write_numbered_song(tmp_path / "busy.xm", orders=orders, channels=channels))
    delivered, orders_seen = [], set()

    def hold(instrument):
        if not delivered:
            # Left alone, the interpreter would hand itself to a waiting thread every 5 ms.
            interval = sys.getswitchinterval()
            sys.setswitchinterval(10.0)
            try:
                end = time.monotonic() + 1.0
                while time.monotonic() < end:
                    orders_seen.add(sound.getOrder())
            finally:
                sys.setswitchinterval(interval)
        delivered.append(instrument)

    dropped_before = system.droppedEvents()
    sound.setInstCallback(hold)
    sound.play()
    assert pump(system, delivered, orders * channels, timeout=30)
    assert len(orders_seen) > 50, f"orders heard during the held second: {sorted(orders_seen)}"
    assert delivered == numbered(orders * channels)
    assert system.droppedEvents() == dropped_before
