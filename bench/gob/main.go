// The yardstick for the registration reader: Go's own encoding/gob writing
// and decoding a map[string]string shaped like a large registration file.
// The encoder walks the map in Go's random map order, so the keys in the
// file are in no order either.
//
//	gobbench write FILE ENTRIES  writes ENTRIES-1 generated entries and "agentid"
//	gobbench read FILE           decodes FILE and prints its "agentid" (timed as a process)
//	gobbench time FILE ROUNDS    decodes FILE from memory ROUNDS times; prints the best and median
package main

import (
	"bytes"
	"encoding/gob"
	"fmt"
	"math/rand"
	"os"
	"sort"
	"strconv"
	"time"
)

func fail(err error) {
	fmt.Fprintln(os.Stderr, err)
	os.Exit(1)
}

func write(path string, entries int) {
	random := rand.New(rand.NewSource(1))
	m := make(map[string]string, entries)
	for i := 0; i < entries-1; i++ {
		m["key"+strconv.Itoa(i)] = fmt.Sprintf("%016x%016x%014x", random.Uint64(), random.Uint64(), random.Uint64()>>8)
	}
	m["agentid"] = "6f1c2a9e-3b47-4d85-9e0a-7c51d2f8b364"
	file, err := os.Create(path)
	if err != nil {
		fail(err)
	}
	if err := gob.NewEncoder(file).Encode(m); err != nil {
		fail(err)
	}
	if err := file.Close(); err != nil {
		fail(err)
	}
}

func read(path string) {
	file, err := os.Open(path)
	if err != nil {
		fail(err)
	}
	var m map[string]string
	if err := gob.NewDecoder(file).Decode(&m); err != nil {
		fail(err)
	}
	fmt.Println(m["agentid"])
}

func timeDecode(path string, rounds int) {
	data, err := os.ReadFile(path)
	if err != nil {
		fail(err)
	}
	times := make([]time.Duration, 0, rounds)
	for i := 0; i < rounds; i++ {
		start := time.Now()
		var m map[string]string
		if err := gob.NewDecoder(bytes.NewReader(data)).Decode(&m); err != nil {
			fail(err)
		}
		times = append(times, time.Since(start))
		if m["agentid"] == "" {
			fail(fmt.Errorf("%s: no agentid", path))
		}
	}
	sort.Slice(times, func(a, b int) bool { return times[a] < times[b] })
	fmt.Printf("best %.2f ms, median %.2f ms\n", ms(times[0]), ms(times[len(times)/2]))
}

func ms(d time.Duration) float64 {
	return float64(d.Microseconds()) / 1000
}

func number(text string) int {
	n, err := strconv.Atoi(text)
	if err != nil || n < 1 {
		fail(fmt.Errorf("not a positive number: %q", text))
	}
	return n
}

func main() {
	args := os.Args[1:]
	switch {
	case len(args) == 3 && args[0] == "write":
		write(args[1], number(args[2]))
	case len(args) == 2 && args[0] == "read":
		read(args[1])
	case len(args) == 3 && args[0] == "time":
		timeDecode(args[1], number(args[2]))
	default:
		fmt.Fprintln(os.Stderr, "usage: gobbench write FILE ENTRIES | read FILE | time FILE ROUNDS")
		os.Exit(2)
	}
}
